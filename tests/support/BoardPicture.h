#pragma once

#include <cstdint>

#include "Board.h"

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
