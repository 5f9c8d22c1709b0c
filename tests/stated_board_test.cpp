// Pins the program's stated geometry, title and colours: the one place outside
// app/Board.h where their values are written down. Every other test, checker, page and
// script takes them from Board.h (or from the build's board.env, which CMake writes from
// it), so a deliberate change to the board edits Board.h and this test, and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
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

// CMake reads the facts from Board.h's text (cmake/BoardFacts.cmake) for the texts, the
// page and the scripts: what it wrote into this build's board.env is what the compiler read.
TEST(StatedBoard, AsTheBuildReadsThem) {
    std::ifstream file(KELVARINE_BOARD_FACTS);
    ASSERT_TRUE(file) << "cannot read " << KELVARINE_BOARD_FACTS;
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        facts[line.substr(0, equals)] = value;
    }
    std::string states;
    for (const std::uint32_t word : kStateColours) {
        if (!states.empty()) states += ' ';
        states += Hex(word).substr(2);
    }
    const std::map<std::string, std::string> compiled = {
        {"KELVARINE_WINDOW_TITLE", kWindowTitle},
        {"KELVARINE_WINDOW_WIDTH", std::to_string(kWindowWidth)},
        {"KELVARINE_WINDOW_HEIGHT", std::to_string(kWindowHeight)},
        {"KELVARINE_BOARD_CELLS", std::to_string(kBoardCells)},
        {"KELVARINE_CELL_PITCH", std::to_string(kCellPitch)},
        {"KELVARINE_CELL_SIZE", std::to_string(kCellSize)},
        {"KELVARINE_BACKGROUND_COLOUR", Hex(kBackgroundColour).substr(2)},
        {"KELVARINE_STATE_COLOURS", states},
    };
    EXPECT_EQ(facts, compiled) << "in " << KELVARINE_BOARD_FACTS;
}

}  // namespace
