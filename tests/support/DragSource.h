#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

// The source side of an XDND drag and drop, played against a real window the way a file
// manager does it: XdndEnter, XdndPosition, XdndDrop, then the dropped data served through
// the XdndSelection when the target converts it.
class DragSource {
  public:
    explicit DragSource(::Display* display);
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;
    ~DragSource();

    // Drags `items` offered as `type` ("text/uri-list" or "text/plain", the items one per
    // line) over `target` at (x, y) inside it and drops them there. Succeeds once the
    // target has taken the data and reported the drop finished and accepted.
    testing::AssertionResult Drop(Window target, const std::string& type,
                                  const std::vector<std::string>& items, int x, int y,
                                  std::chrono::milliseconds limit);

  private:
    // Waits for the next client message of `type` to the source window, serving selection
    // requests meanwhile; false when none came before `deadline`.
    bool Await(Atom type, XClientMessageEvent& message,
               std::chrono::steady_clock::time_point deadline);
    void Serve(const XSelectionRequestEvent& request);
    void Send(Window target, Atom type, long l1, long l2, long l3, long l4);

    ::Display* display;
    Window source = 0;
    Atom dataType = None;
    std::string data;
};
