#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "BoardPicture.h"

inline std::string Hex(std::uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

// Checks every pixel of a width x height picture: actual(x, y) against expected(x, y),
// both 32-bit words. A failure names the first wrong pixel in row order, its expected
// and actual colour, and how many pixels are wrong in all.
template <class Actual, class Expected>
testing::AssertionResult EveryPixel(int width, int height, Actual&& actual, Expected&& expected) {
    long wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = expected(x, y);
            const std::uint32_t got = actual(x, y);
            if (want == got) continue;
            if (wrong++ == 0)
                first = "first wrong pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        "): expected " + Hex(want) + ", actual " + Hex(got);
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << first << "; " << wrong << " of " << width * height << " pixels wrong";
}

// Whether a width x height picture, `at(x, y)` as 0x00RRGGBB words, is the board as SDL
// shows it on a drawable of that size with `around` beside it (ScaledBoardPixel), every
// pixel; a failure names the first wrong pixel.
template <class At>
testing::AssertionResult ShowsScaledBoard(int width, int height, At&& at,
                                          std::uint32_t around = kBackgroundColour) {
    return EveryPixel(
        width, height, [&](int x, int y) { return at(x, y) & 0xFFFFFFu; },
        [&](int x, int y) { return ScaledBoardPixel(x, y, width, height, at(x, y), around); });
}
