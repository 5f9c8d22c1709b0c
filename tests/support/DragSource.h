#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

// What the target window did with one drop.
struct DropOutcome {
    bool aware = false;             // it offered itself as a drop target (XdndAware)
    bool statusCame = false;        // it answered the position with an XdndStatus
    bool statusAccepted = false;    // ... which said it would take the drop
    bool dataTaken = false;         // it converted the XdndSelection (asked for the data)
    bool finishedCame = false;      // it sent XdndFinished
    bool finishedAccepted = false;  // ... which said the drop succeeded

    // Whether any of this took the drop.
    bool Accepted() const { return statusAccepted || dataTaken || finishedAccepted; }
    std::string Describe() const;
};

// The source side of an XDND drag and drop, played against a real window the way a file
// manager does it: XdndEnter, XdndPosition, XdndDrop, then the dropped data served through
// the XdndSelection when the target converts it.
class DragSource {
  public:
    // How the drag is played.
    enum class Play {
        // As a file manager does: a window that does not offer itself as a drop target
        // (no XdndAware) gets no message at all.
        AsFileManager,
        // Every message sent whatever the window offers, and the answers awaited.
        Regardless,
        // As a file manager whose window is destroyed right after it sent the drop, before
        // the target can answer; a fresh one is made for the next drag.
        Vanishing,
    };

    explicit DragSource(::Display* display);
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;
    ~DragSource();

    // Drags `items` offered as `type` ("text/uri-list" or "text/plain", the items one per
    // line) over `target` at (x, y) inside it and drops them there. Waits up to `limit` for
    // each answer that the play awaits.
    DropOutcome Drop(Window target, const std::string& type, const std::vector<std::string>& items,
                     int x, int y, std::chrono::milliseconds limit,
                     Play play = Play::AsFileManager);

  private:
    // Waits for the next client message of `type` to the source window, serving selection
    // requests meanwhile; false when none came before `deadline`.
    bool Await(Atom type, XClientMessageEvent& message,
               std::chrono::steady_clock::time_point deadline, DropOutcome& outcome);
    void Serve(const XSelectionRequestEvent& request, DropOutcome& outcome);
    void Send(Window target, Atom type, long l1, long l2, long l3, long l4);

    ::Display* display;
    Window source = 0;
    Atom dataType = None;
    std::string data;
};
