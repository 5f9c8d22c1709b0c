#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Board.h"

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

// The board picture: cell (cx, cy) covers the pixels kCellPitch * cx up to
// kCellPitch * cx + kCellSize - 1 across, and the same down, in cell(cx, cy); every other
// pixel of the window, between the cells and beyond the last, is the background.
template <class Cell>
std::uint32_t BoardPixel(int x, int y, Cell&& cell) {
    const int cx = x / kCellPitch;
    const int cy = y / kCellPitch;
    if (cx < kBoardCells && cy < kBoardCells && x % kCellPitch < kCellSize &&
        y % kCellPitch < kCellSize)
        return cell(cx, cy);
    return kBackgroundColour;
}

// The board as the program shows it: every cell in state 0.
inline std::uint32_t StartingBoardPixel(int x, int y) {
    return BoardPixel(x, y, [](int, int) { return kStateColours[0]; });
}
