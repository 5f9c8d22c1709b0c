#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "Picture.h"
#include "XWindow.h"

// Whether `picture` is the program's 480 x 480 board of grey cells on black. `step` is how
// far each 8-bit channel may be off, for displays with fewer bits per channel.
inline testing::AssertionResult ShowsBoard(const XPicture& picture, int step = 0) {
    if (picture.width != 480 || picture.height != 480)
        return testing::AssertionFailure()
               << "capture is " << picture.width << " x " << picture.height;
    const auto expected = [](int x, int y) {
        return BoardPixel(x, y, [](int, int) { return 0x464646u; }) & 0xFFFFFFu;
    };
    const auto near = [step](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(d) > step) return false;
        }
        return true;
    };
    return EveryPixel(
        480, 480,
        [&](int x, int y) {
            const std::uint32_t got = picture.At(x, y);
            return near(got, expected(x, y)) ? expected(x, y) : got;
        },
        expected);
}

// Whether `window` is the one viewable window titled Kelvarine, and 480 x 480.
inline testing::AssertionResult IsTheOnlyKelvarineWindow(::Display* display, Window window) {
    const std::size_t count = FindWindows(display, "Kelvarine").size();
    if (count != 1) return testing::AssertionFailure() << count << " windows titled Kelvarine";
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return testing::AssertionFailure() << "the window's attributes cannot be read";
    if (attributes.width != 480 || attributes.height != 480 || attributes.map_state != IsViewable)
        return testing::AssertionFailure()
               << "the window is " << attributes.width << " x " << attributes.height
               << (attributes.map_state == IsViewable ? ", viewable" : ", not viewable");
    return testing::AssertionSuccess();
}

// How a wait for the board window ended.
struct BoardWindow {
    Window window = 0;    // the window that showed the board; 0 when none did
    std::string failure;  // when none did: what the last window found showed, or that none was
};

// Waits up to `limit` until a window titled Kelvarine shows the board (within `step`, as
// ShowsBoard takes it). The first window shown may not be the last (SDL's renderer may
// replace it with one of another visual, under the same title), so it is looked up afresh
// each time. `stop` is asked before every look; when it returns true the wait ends at once,
// as a failure (the program it waits for has ended, say).
template <class Stop>
BoardWindow WaitForBoardWindow(::Display* display, std::chrono::milliseconds limit, int step,
                               Stop&& stop) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto deadline = Clock::now() + limit;
    BoardWindow result;
    result.failure =
        "no window titled Kelvarine appeared within " + std::to_string(limit.count()) + " ms";
    while (Clock::now() < deadline && !stop()) {
        // Short looks, so that `stop` is asked often.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (const Window found =
                WaitForWindow(display, "Kelvarine", std::min(left, milliseconds(200)));
            found != 0) {
            const testing::AssertionResult shown = ShowsBoard(Capture(display, found), step);
            if (shown) {
                result.window = found;
                return result;
            }
            result.failure =
                std::string("the last window titled Kelvarine found did not show the board: ") +
                shown.message();
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return result;
}

// The same, waiting the whole of `limit` unless the board shows.
inline BoardWindow WaitForBoardWindow(::Display* display, std::chrono::milliseconds limit,
                                      int step = 0) {
    return WaitForBoardWindow(display, limit, step, [] { return false; });
}
