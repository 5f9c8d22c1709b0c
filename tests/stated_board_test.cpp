// Pins the program's stated geometry, title and colours: the one place outside
// app/Board.h where their values are written down. Every other test, checker, page and
// script takes them from Board.h (or from the build's board.env), so a deliberate change
// to the board edits Board.h and this test, and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Board.h"
#include "Picture.h"

namespace {

TEST(StatedBoard, WindowBoardAndCells) {
    EXPECT_EQ(std::string(kWindowTitle), "Kelvarine");
    EXPECT_EQ(kWindowWidth, 480);
    EXPECT_EQ(kWindowHeight, 480);
    EXPECT_EQ(kBoardCells, 30);
    EXPECT_EQ(kCellPitch, 16);
    EXPECT_EQ(kCellSize, 14);
    // What follows from them: the last cell ends at pixel 477, and 900 cells are drawn.
    EXPECT_EQ((kBoardCells - 1) * kCellPitch + kCellSize - 1, 477);
    EXPECT_EQ(kBoardCells * kBoardCells, 900);
}

TEST(StatedBoard, Colours) {
    EXPECT_EQ(Hex(kBackgroundColour), Hex(0xFF000000u)) << "opaque black";
    ASSERT_EQ(kStateColours.size(), 3u);
    EXPECT_EQ(Hex(kStateColours[0]), Hex(0xFF464646u)) << "state 0: grey 70, 70, 70";
    EXPECT_EQ(Hex(kStateColours[1]), Hex(0xFFDC0000u)) << "state 1: red 220, 0, 0";
    EXPECT_EQ(Hex(kStateColours[2]), Hex(0xFF009600u)) << "state 2: green 0, 150, 0";
}

}  // namespace
