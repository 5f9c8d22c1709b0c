#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Board.h"
#include "Picture.h"
#include "XWindow.h"

// Whether `picture` is the program's board with every cell in state 0, as Board.h states
// it. `step` is how far each 8-bit channel may be off, for displays with fewer bits per
// channel.
inline testing::AssertionResult ShowsBoard(const XPicture& picture, int step = 0) {
    if (picture.width != kWindowWidth || picture.height != kWindowHeight)
        return testing::AssertionFailure()
               << "capture is " << picture.width << " x " << picture.height << ", expected "
               << kWindowWidth << " x " << kWindowHeight;
    const auto expected = [](int x, int y) { return StartingBoardPixel(x, y) & 0xFFFFFFu; };
    const auto near = [step](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(d) > step) return false;
        }
        return true;
    };
    return EveryPixel(
        kWindowWidth, kWindowHeight,
        [&](int x, int y) {
            const std::uint32_t got = picture.At(x, y);
            return near(got, expected(x, y)) ? expected(x, y) : got;
        },
        expected);
}

// Whether `picture` is the board as SDL shows it on a drawable of the picture's size, scaled
// by one factor and centred, `around` beside it (ScaledBoardPixel).
inline testing::AssertionResult ShowsScaledBoard(const XPicture& picture,
                                                 std::uint32_t around = kBackgroundColour) {
    return ShowsScaledBoard(
        picture.width, picture.height, [&](int x, int y) { return picture.At(x, y); }, around);
}

// Captures `window` until `shown(capture)` holds for five captures in a row, with `wait()`
// run after each, or `limit` is up; the last failure, with the capture's size, when it
// never did. `wait` must let the window show a frame or more.
template <class Shown, class Wait>
testing::AssertionResult KeepsShowing(::Display* display, Window window, Shown&& shown,
                                      std::chrono::milliseconds limit, Wait&& wait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    testing::AssertionResult last = testing::AssertionFailure() << "no capture";
    int inARow = 0;
    while (inARow < 5 && std::chrono::steady_clock::now() < deadline) {
        const XPicture picture = Capture(display, window);
        last = shown(picture);
        inARow = last ? inARow + 1 : 0;
        if (!last) last << " (capture " << picture.width << " x " << picture.height << ")";
        wait();
    }
    return last;
}

// The same for a window of another process, 50 ms between captures (five frames at least).
template <class Shown>
testing::AssertionResult KeepsShowing(::Display* display, Window window, Shown&& shown,
                                      std::chrono::milliseconds limit) {
    return KeepsShowing(display, window, shown, limit,
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
}

// Whether a capture holds a drawn frame: anything but one colour all over, which is all a
// window shows before its first frame.
inline bool IsDrawn(const XPicture& picture) {
    return std::adjacent_find(picture.pixels.begin(), picture.pixels.end(),
                              std::not_equal_to<>()) != picture.pixels.end();
}

// Whether `window` is the one viewable window titled as the program's, and of its size.
inline testing::AssertionResult IsTheOnlyKelvarineWindow(::Display* display, Window window) {
    const std::size_t count = FindWindows(display, kWindowTitle).size();
    if (count != 1)
        return testing::AssertionFailure() << count << " windows titled " << kWindowTitle;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return testing::AssertionFailure() << "the window's attributes cannot be read";
    if (attributes.width != kWindowWidth || attributes.height != kWindowHeight ||
        attributes.map_state != IsViewable)
        return testing::AssertionFailure()
               << "the window is " << attributes.width << " x " << attributes.height
               << (attributes.map_state == IsViewable ? ", viewable" : ", not viewable")
               << ", expected " << kWindowWidth << " x " << kWindowHeight << ", viewable";
    return testing::AssertionSuccess();
}

// How a wait for the board window ended.
struct BoardWindow {
    Window window = 0;    // the window that showed the board; 0 when none did
    std::string failure;  // when none did: what the last window found showed, or that none was
};

// Waits up to `limit` until a window titled as the program's shows the board (within
// `step`, as ShowsBoard takes it). The first window shown may not be the last (SDL's
// renderer may replace it with one of another visual, under the same title), so it is
// looked up afresh each time. A window of another size than the board's, or one that shows
// a drawn frame that is not the board, ends the wait at once as a failure: a window keeps
// its size, and every frame is the whole board. `stop` is asked before every look; when it
// returns true the wait ends at once, as a failure (the program it waits for has ended, say).
template <class Stop>
BoardWindow WaitForBoardWindow(::Display* display, std::chrono::milliseconds limit, int step,
                               Stop&& stop) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto deadline = Clock::now() + limit;
    BoardWindow result;
    result.failure = std::string("no window titled ") + kWindowTitle + " appeared within " +
                     std::to_string(limit.count()) + " ms";
    while (Clock::now() < deadline && !stop()) {
        // Short looks, so that `stop` is asked often.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (const Window found =
                WaitForWindow(display, kWindowTitle, std::min(left, milliseconds(200)));
            found != 0) {
            const XPicture picture = Capture(display, found);
            const testing::AssertionResult shown = ShowsBoard(picture, step);
            if (shown) {
                result.window = found;
                return result;
            }
            result.failure = std::string("the last window titled ") + kWindowTitle +
                             " found did not show the board: " + shown.message();
            const bool sized = picture.width == kWindowWidth && picture.height == kWindowHeight;
            if (picture.width != 0 && (!sized || IsDrawn(picture))) return result;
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
