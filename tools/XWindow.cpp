#include "XWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>

namespace {

// Xlib has one error handler for the whole process. While connections of ours are open it
// is IgnoreError, and the handler that was there before is put back when the last of them
// closes.
XErrorHandler previousHandler = nullptr;
std::vector<::Display*> ourDisplays;

// Windows of the program come and go while they are looked at; a request about one that
// is already gone fails harmlessly instead of ending the looker. Errors on any other
// connection of the process (SDL's own, say) still go to the handler that was there.
int IgnoreError(::Display* display, XErrorEvent* event) {
    if (std::find(ourDisplays.begin(), ourDisplays.end(), display) != ourDisplays.end()) return 0;
    return previousHandler != nullptr ? previousHandler(display, event) : 0;
}

}  // namespace

XConnection::XConnection(const char* name) : display(XOpenDisplay(name)) {
    if (display == nullptr) return;
    // Only the first connection saves the handler. A second would get IgnoreError itself back, and
    // passing on a foreign error would then recurse without end.
    if (ourDisplays.empty()) previousHandler = XSetErrorHandler(IgnoreError);
    ourDisplays.push_back(display);
}

XConnection::~XConnection() {
    if (display == nullptr) return;
    // Closing still syncs with the server and can deliver late errors, so the display leaves the
    // list only afterwards.
    XCloseDisplay(display);
    ourDisplays.erase(std::find(ourDisplays.begin(), ourDisplays.end(), display));
    if (!ourDisplays.empty()) return;
    // Put the earlier handler back unless someone has replaced ours meanwhile.
    const XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != IgnoreError) XSetErrorHandler(current);
}

namespace {

bool HasTitle(::Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Depth first, the window before its children. The whole tree is walked because a window manager
// may put a program's window inside a frame of its own, no longer directly under the root.
void Collect(::Display* display, Window window, const std::string& title,
             std::vector<Window>& found) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable && HasTitle(display, window, title))
        found.push_back(window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; ++i) Collect(display, children[i], title, found);
    if (children != nullptr) XFree(children);
}

}  // namespace

std::vector<Window> FindWindows(::Display* display, const std::string& title) {
    std::vector<Window> found;
    // A round trip, so that requests already made on this connection take effect before the tree
    // is read; False keeps queued events.
    XSync(display, False);
    Collect(display, DefaultRootWindow(display), title, found);
    return found;
}

Window WaitForWindow(::Display* display, const std::string& title,
                     std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const std::vector<Window> found = FindWindows(display, title);
        // Two or more matches count as not ready, like none. The search runs at least once, even
        // with a limit of 0.
        if (found.size() == 1) return found.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

XPicture Capture(::Display* display, Window window) {
    XPicture picture;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return picture;
    // Fails when the window is unmapped, partly off the screen or has shrunk since its size was
    // read; the picture then stays 0 x 0 without pixels.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height));
    // A TrueColor visual: each channel's mask says where its bits sit and how many there
    // are (5 or 6 at depth 16, 8 at depth 24, 10 at depth 30); each is scaled to 8 bits,
    // rounded to the nearest.
    const auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned long {
        // Without this a zero mask would shift for ever.
        if (mask == 0) return 0;
        while ((mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        // Adding half the mask rounds the division: 5 bits holding 16 under mask 31 give (16 * 255
        // + 15) / 31 = 132, and 31 gives 255. With 8 bits the value is unchanged.
        return ((pixel & mask) * 255 + mask / 2) / mask;
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long r = channel(pixel, image->red_mask);
            const unsigned long g = channel(pixel, image->green_mask);
            const unsigned long b = channel(pixel, image->blue_mask);
            picture.pixels[static_cast<std::size_t>(x) +
                           static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)] =
                static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        }
    }
    XDestroyImage(image);
    return picture;
}

void RequestClose(::Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, which
    // decides itself how to end.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void RequestState(::Display* display, Window window, bool add,
                  const std::vector<std::string>& states) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    // States go in slots 1 and 2, as slot 3 holds the source. A single state leaves slot 2 at the
    // zero from event{}, meaning no second one.
    for (std::size_t i = 0; i < states.size() && i < 2; ++i)
        event.xclient.data.l[1 + i] =
            static_cast<long>(XInternAtom(display, states[i].c_str(), False));
    event.xclient.data.l[3] = 1;  // from an application
    // Sent to the root with the masks a window manager listens on; the event's window field says
    // which window is meant.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void ForceWindowSize(::Display* display, Window window, int width, int height) {
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(display);
}

bool HasWindowManager(::Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property is still a Success, with type None and count 0, so the type and count
    // decide.
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

void MovePointer(::Display* display, Window window, int x, int y) {
    // With None as the source window the pointer moves from wherever it is, and the four zeros for
    // a source area do not matter.
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XFlush(display);
}
