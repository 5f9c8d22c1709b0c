#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A connection to an X display, closed with the object. While it is open, X errors on it
// are ignored (windows looked at may vanish meanwhile); errors on other connections of
// the process go to the error handler that was set before, which is restored afterwards.
class XConnection {
  public:
    // `name` as XOpenDisplay takes it: null means $DISPLAY. Test with operator bool.
    explicit XConnection(const char* name);
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection();

    ::Display* Get() const { return display; }
    explicit operator bool() const { return display != nullptr; }

  private:
    ::Display* display = nullptr;
};

// A window's picture, 0x00RRGGBB per pixel, row by row from the top.
struct XPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(x) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    }
};

// Every viewable window whose title (WM_NAME) is `title`, searched down from the root.
std::vector<Window> FindWindows(::Display* display, const std::string& title);
// Waits until exactly one such window is viewable; 0 when none appeared in time.
Window WaitForWindow(::Display* display, const std::string& title, std::chrono::milliseconds limit);
// The window's inside (client area) as the X server has it now.
XPicture Capture(::Display* display, Window window);
// Asks the window to close the way a window manager does: a WM_DELETE_WINDOW message.
void RequestClose(::Display* display, Window window);
// Asks the window manager, as a pager or wmctrl does, to add (or remove) the window's
// states named (_NET_WM_STATE_FULLSCREEN, say, or _NET_WM_STATE_MAXIMIZED_VERT and
// _NET_WM_STATE_MAXIMIZED_HORZ together; at most two).
void RequestState(::Display* display, Window window, bool add,
                  const std::vector<std::string>& states);
// Gives the window a size and puts it at the screen's top-left corner, as a window manager
// would; with no window manager the X server does so at once, whatever the window's size
// hints ask. The window lies on a screen that holds that size whole, as a capture needs.
void ForceWindowSize(::Display* display, Window window, int width, int height);
// Whether a window manager that follows the desktop's conventions (EWMH) runs on the display.
bool HasWindowManager(::Display* display);
// Moves the pointer to (x, y) inside the window.
void MovePointer(::Display* display, Window window, int x, int y);
