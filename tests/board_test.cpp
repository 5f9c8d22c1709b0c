#include "Board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

#include "CScreen.h"
#include "Picture.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF464646u;
constexpr std::uint32_t kRed = 0xFFDC0000u;
constexpr std::uint32_t kGreen = 0xFF009600u;

// The program's own start-up on the global screen, then frames as the loop draws them.
class BoardTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        screen.Init(kWindowTitle, kWindowWidth, kWindowHeight);
        screen.CreateBuffer();
        screen.Clear(CColor(0, 0, 0, 255));
        ResetBoard();
    }
    static void TearDownTestSuite() { screen.Close(); }
    void TearDown() override { ResetBoard(); }

    static void Frame() {
        DrawBoard(screen, MakePalette());
        screen.Present();
    }

    static testing::AssertionResult BufferShowsBoard(
        const std::map<std::pair<int, int>, std::uint32_t>& coloured = {}) {
        return EveryPixel(
            480, 480, [](int x, int y) { return screen.GetPixel(x, y).Word(); },
            [&](int x, int y) {
                return BoardPixel(x, y, [&](int cx, int cy) {
                    const auto found = coloured.find({cx, cy});
                    return found == coloured.end() ? kGrey : found->second;
                });
            });
    }
};

TEST_F(BoardTest, StartsAllZero) {
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y) ASSERT_EQ(board[x][y], 0) << x << ", " << y;
}

TEST_F(BoardTest, OneFrameIsGreyCellsOnBlack) {
    Frame();
    EXPECT_TRUE(BufferShowsBoard());
}

TEST_F(BoardTest, ChangedCellsShowInTheNextFrame) {
    Frame();
    // Corners and an inner cell, so that a swapped board[x][y] index shows.
    board[0][0] = 1;
    board[29][0] = 2;
    board[0][29] = 1;
    board[29][29] = 2;
    board[3][7] = 2;
    Frame();
    EXPECT_TRUE(BufferShowsBoard({{{0, 0}, kRed},
                                  {{29, 0}, kGreen},
                                  {{0, 29}, kRed},
                                  {{29, 29}, kGreen},
                                  {{3, 7}, kGreen}}));
    // And back: nothing of the earlier frame is left behind.
    ResetBoard();
    Frame();
    EXPECT_TRUE(BufferShowsBoard());
}

}  // namespace
