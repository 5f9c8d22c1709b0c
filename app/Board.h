#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CColor.h"

// The board's stated facts: the window, the board, the cells' geometry, the title and the
// colours are stated here and nowhere else. The tests, the checkers, the web page, the
// packaging texts and the scripts take them from here: C++ includes this header, and
// CMake reads the lines below from its text (cmake/BoardFacts.cmake, which says their
// form) into the build's board.env for the rest. tests/stated_board_test.cpp pins the
// values themselves: a deliberate change edits this header and that test, and after a
// colour change packaging/make-icons.sh redraws the icon (tests/png/icon_test.py says so).
inline constexpr const char* kWindowTitle = "Kelvarine";
inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 480;
inline constexpr int kBoardCells = 30;  // per side
inline constexpr int kCellPitch = 16;   // pixels from one cell to the next
inline constexpr int kCellSize = 14;    // drawn square; the rest of the pitch stays background

// The colours, as 0xAARRGGBB words: the background (the gaps between the cells and the
// window beyond the board, never drawn over) and one colour per cell state, 0 grey,
// 1 red, 2 green.
inline constexpr std::uint32_t kBackgroundColour = 0xFF000000u;
inline constexpr std::array<std::uint32_t, 3> kStateColours = {0xFF464646u, 0xFFDC0000u,
                                                               0xFF009600u};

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
