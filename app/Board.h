#pragma once

#include <array>
#include <cstdint>

#include "CColor.h"

inline constexpr const char* kWindowTitle = "Kelvarine";
inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 480;
inline constexpr int kBoardCells = 30;  // per side
inline constexpr int kCellPitch = 16;   // pixels from one cell to the next
inline constexpr int kCellSize = 14;    // drawn square; the other 2 pixels stay background

// The drawing methods do not clip, so the board must lie inside the window.
static_assert(kCellSize <= kCellPitch, "cells must not overlap");
static_assert((kBoardCells - 1) * kCellPitch + kCellSize <= kWindowWidth &&
                  (kBoardCells - 1) * kCellPitch + kCellSize <= kWindowHeight,
              "the last cell must end inside the window");

// Cell states, board[x][y] with x the column. Each state is 0, 1 or 2: a palette index.
extern std::int32_t board[kBoardCells][kBoardCells];

// Colours of the states: grey, red, green.
using CPalette = std::array<CColor, 3>;
CPalette MakePalette();

// Sets every cell to state 0.
void ResetBoard();
// Fills each cell's square [16x, 16x + 14) x [16y, 16y + 14) of `screen` in its state's
// colour.
void DrawBoard(const CPalette& palette);
// The program's start-up, before the first frame: opens /dev/null on any closed standard
// stream, opens the window on `screen` with its buffer cleared to opaque black, has
// `input` watch SDL's events, builds the palette and sets every cell to state 0. Returns
// the palette the frames are drawn in.
CPalette StartUp();
// One pass of the frame loop: draws the board into `screen`, presents it, waits 1 ms
// and takes at most one event into `input`.
void RunFrame(const CPalette& palette);
