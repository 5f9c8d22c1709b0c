/*
 * Plays the source side of an XDND drop over the caller's X connection. Drop sends the protocol's
 * messages in order, and Await takes events off the connection until the wanted answer comes,
 * passing selection requests to Serve on the way. Serve answers from dataType and data, so Drop
 * fills both before it claims the selection. What the target did is gathered in one DropOutcome
 * handed down through these calls.
 */
#include "DragSource.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <sstream>

namespace {

Atom Intern(::Display* display, const char* name) {
    // False creates a missing atom, so a name that no other client has used yet still gives one to
    // send or compare.
    return XInternAtom(display, name, False);
}

// The window is never mapped: it exists to own the selection and to be the address the target
// answers to.
Window MakeSourceWindow(::Display* display) {
    return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

}  // namespace

std::string DropOutcome::Describe() const {
    std::ostringstream text;
    text << (aware ? "offers XdndAware" : "no XdndAware") << "; status "
         << (statusCame ? (statusAccepted ? "accepts" : "refuses") : "none") << "; data "
         << (dataTaken ? "converted" : "not asked for") << "; finished "
         << (finishedCame ? (finishedAccepted ? "accepted" : "refused") : "none");
    return text.str();
}

DragSource::DragSource(::Display* d) : display(d), source(MakeSourceWindow(d)) {}

DragSource::~DragSource() {
    // The display must outlive this object, which destroys its window through it but does not
    // close it.
    if (source != 0) XDestroyWindow(display, source);
    XFlush(display);
}

void DragSource::Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // Every message carries the source window first, which tells the target where to send its
    // answers.
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the target
    // window, whatever events that client selected.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

void DragSource::Serve(const XSelectionRequestEvent& request, DropOutcome& outcome) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;  // refused, unless it asks for what is offered
    if (request.selection == Intern(display, "XdndSelection") && request.target == dataType &&
        request.property != None) {
        // The data is stored before the notification goes out, because the requestor reads the
        // property as soon as it is notified.
        XChangeProperty(display, request.requestor, request.property, dataType, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        reply.xselection.property = request.property;
        outcome.dataTaken = true;
    }
    // Sent for a refusal too, so that the requestor is not left waiting for an answer.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Events that are neither a selection request nor the wanted message are taken off the queue and
// dropped.
bool DragSource::Await(Atom type, XClientMessageEvent& message,
                       std::chrono::steady_clock::time_point deadline, DropOutcome& outcome) {
    for (;;) {
        // Xlib's queue is emptied before polling, since events already read into it would not make
        // the socket readable again.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) Serve(event.xselectionrequest, outcome);
            if (event.type == ClientMessage && event.xclient.window == source &&
                event.xclient.message_type == type) {
                message = event.xclient;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed, as the loop looks again either way. With 250 ms left and no
        // traffic, the waits are about 100, 100 and 50 ms.
        poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

DropOutcome DragSource::Drop(Window target, const std::string& type,
                             const std::vector<std::string>& items, int x, int y,
                             std::chrono::milliseconds limit, Play play) {
    DropOutcome outcome;
    // The target says which protocol version it speaks in its XdndAware property.
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    long version = 5;
    if (XGetWindowProperty(display, target, Intern(display, "XdndAware"), 0, 1, False, XA_ATOM,
                           &actual, &format, &count, &after, &value) == Success &&
        value != nullptr && count == 1) {
        outcome.aware = true;
        // Xlib hands back 32-bit items as longs, hence the read through Atom. The lower version
        // wins: a target offering 4 gets 4, one offering 7 gets 5.
        version = std::min(5L, static_cast<long>(*reinterpret_cast<Atom*>(value)));
    }
    if (value != nullptr) XFree(value);
    if (!outcome.aware && play != Play::Regardless) return outcome;

    dataType = Intern(display, type.c_str());
    data.clear();
    // Each item ends in CR LF, the last included: "a" and "b" become six bytes.
    for (const std::string& item : items) data += item + "\r\n";
    XSetSelectionOwner(display, Intern(display, "XdndSelection"), source, CurrentTime);

    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);

    Send(target, Intern(display, "XdndEnter"), version << 24, static_cast<long>(dataType), None,
         None);
    // The position is in root coordinates, x in the high 16 bits: (100, 50) is sent as 6553650.
    Send(target, Intern(display, "XdndPosition"), 0, (rootX << 16) | rootY, CurrentTime,
         static_cast<long>(Intern(display, "XdndActionCopy")));
    if (play == Play::Vanishing) {
        Send(target, Intern(display, "XdndDrop"), 0, CurrentTime, 0, 0);
        XDestroyWindow(display, source);
        // Waits until the server has handled the destruction, so the old window is gone before its
        // replacement is made.
        XSync(display, False);
        source = MakeSourceWindow(display);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    XClientMessageEvent status{};
    if (Await(Intern(display, "XdndStatus"), status, deadline, outcome)) {
        outcome.statusCame = true;
        outcome.statusAccepted = (status.data.l[1] & 1) != 0;
    }
    // The drop is sent even after a refusal or no status at all, and the next wait gets a fresh
    // limit, so a silent target can take about twice `limit`.
    Send(target, Intern(display, "XdndDrop"), 0, CurrentTime, 0, 0);
    XClientMessageEvent finished{};
    if (Await(Intern(display, "XdndFinished"), finished, std::chrono::steady_clock::now() + limit,
              outcome)) {
        outcome.finishedCame = true;
        outcome.finishedAccepted = (finished.data.l[1] & 1) != 0;
    }
    return outcome;
}
