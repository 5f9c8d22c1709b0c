#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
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

// Waits until a window titled Kelvarine shows the board and returns it; 0 when none did
// within `limit`. The first window shown may not be the last (SDL's renderer may replace
// it with one of another visual, under the same title), so it is looked up afresh each time.
inline Window WaitForBoardWindow(::Display* display, std::chrono::milliseconds limit,
                                 int step = 0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (const Window found = WaitForWindow(display, "Kelvarine", left); found != 0)
            if (ShowsBoard(Capture(display, found), step)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
