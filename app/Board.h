#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CColor.h"

// The board's facts (the window, the board, the cells' geometry, the title and the
// colours) are stated in cmake/BoardFacts.cmake, which writes them into the build's
// BoardFacts.h for C++ and its board.env for the scripts and checkers.
#include "BoardFacts.h"

// The drawing methods do not clip, so the board must lie inside the window.
static_assert(kCellSize <= kCellPitch, "cells must not overlap");
static_assert((kBoardCells - 1) * kCellPitch + kCellSize <= kWindowWidth &&
                  (kBoardCells - 1) * kCellPitch + kCellSize <= kWindowHeight,
              "the last cell must end inside the window");

// Cell states, board[x][y] with x the column. Each state is an index into kStateColours.
extern std::int32_t board[kBoardCells][kBoardCells];

// The colours of the states, kStateColours as CColors.
using CPalette = std::array<CColor, kStateColours.size()>;
CPalette MakePalette();

// Sets every cell to state 0.
void ResetBoard();
// Fills each cell's square [kCellPitch x, kCellPitch x + kCellSize) x (the same in y) of
// `screen` in its state's colour.
void DrawBoard(const CPalette& palette);
// The program's start-up, before the first frame: opens /dev/null on any closed standard
// stream, opens the window on `screen` with its buffer cleared to the background colour
// (also the colour around the board where the window is not of its shape),
// has `input` watch SDL's events, builds the palette and sets every cell to state 0.
// Returns the palette the frames are drawn in.
CPalette StartUp();
// One pass of the frame loop: draws the board into `screen`, presents it, waits 1 ms
// and takes at most one event into `input`.
void RunFrame(const CPalette& palette);
