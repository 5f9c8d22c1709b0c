#pragma once

#include <sys/types.h>

#include <string>

// A private virtual X server, started on a free display number and stopped with the
// object, so that tests never share a screen with each other or with the user.
class XvfbServer {
  public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { Stop(); }

    // Starts Xvfb with one width x height screen of `depth` bits per pixel (8, 15, 16, 24
    // or 30); false (with `error` set) when it did not come up.
    bool Start(std::string& error, int depth = 24, int width = 1024, int height = 768);
    // Starts it (24 bits per pixel) and makes it this process's display: DISPLAY names
    // it, and WAYLAND_DISPLAY and SDL_VIDEODRIVER are cleared so that SDL opens its
    // windows there. False, with the reason on standard error, when it did not come up.
    bool StartAsProcessDisplay(int width = 1024, int height = 768);
    void Stop();
    // ":N", valid after a successful Start().
    const std::string& Display() const { return display; }

  private:
    std::string Failure(bool timedOut);

    pid_t pid = -1;
    std::string display;
};
