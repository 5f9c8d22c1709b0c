#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "Picture.h"
#include "XWindow.h"

// Whether the X window of `window` (an SDL window of this process on $DISPLAY) comes to
// show `expected(x, y)` at every one of its width x height pixels: captured again and again
// until it does or `limit` has passed, `between()` run after each capture that did not. A
// capture of another size fails at once.
// `expected` gives 0xRRGGBB words (a capture has no alpha). The result of the last
// comparison is returned, its first wrong pixel named.
template <class Expected, class Between>
testing::AssertionResult WindowComesToShow(
    SDL_Window* window, int width, int height, Expected&& expected, Between&& between,
    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return testing::AssertionFailure() << "not an X11 window: " << SDL_GetError();
    XConnection x(std::getenv("DISPLAY"));
    if (!x) return testing::AssertionFailure() << "no X display";
    testing::AssertionResult same = testing::AssertionFailure() << "no capture";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const XPicture shown = Capture(x.Get(), info.info.x11.window);
        if (shown.width == width && shown.height == height) {
            same = EveryPixel(
                width, height, [&](int px, int py) { return shown.At(px, py); }, expected);
            if (same) break;
        } else if (shown.width != 0) {
            // A window keeps its size: no later capture can be right.
            return testing::AssertionFailure()
                   << "capture is " << shown.width << " x " << shown.height << ", expected "
                   << width << " x " << height;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        between();
    }
    return same;
}
