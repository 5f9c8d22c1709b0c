#include "Board.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>

#include "CInput.h"
#include "CScreen.h"
#include "Picture.h"
#include "Shown.h"

namespace {

constexpr std::uint32_t kGrey = kStateColours[0];
constexpr std::uint32_t kRed = kStateColours[1];
constexpr std::uint32_t kGreen = kStateColours[2];
constexpr int kLast = kBoardCells - 1;

using Colours = std::map<std::pair<int, int>, std::uint32_t>;

TEST(BoardStart, StartUpDrawsGreyCellsOverABoardDirtiedBeforeIt) {
    for (int x = 0; x < kBoardCells; ++x)
        for (int y = 0; y < kBoardCells; ++y) board[x][y] = 1 + (x + y) % 2;
    const CPalette palette = StartUp();
    DrawBoard(palette);
    EXPECT_TRUE(EveryPixel(
        kWindowWidth, kWindowHeight, [](int x, int y) { return screen.GetPixel(x, y).Word(); },
        StartingBoardPixel));
    screen.Close();
}

TEST(BoardStart, ResetSetsEveryCellToZero) {
    for (int x = 0; x < kBoardCells; ++x)
        for (int y = 0; y < kBoardCells; ++y) board[x][y] = 1 + (x + y) % 2;
    ResetBoard();
    for (int x = 0; x < kBoardCells; ++x)
        for (int y = 0; y < kBoardCells; ++y) ASSERT_EQ(board[x][y], 0) << x << ", " << y;
}

// The program's own start-up on the global screen, then frames as the loop runs them.
class BoardTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { palette = StartUp(); }
    static void TearDownTestSuite() { screen.Close(); }
    void TearDown() override { ResetBoard(); }

    static inline CPalette palette;

    // The board picture with `coloured` cells in their colour and every other cell grey.
    static std::uint32_t Expected(int x, int y, const Colours& coloured) {
        return BoardPixel(x, y, [&](int cx, int cy) {
            const auto found = coloured.find({cx, cy});
            return found == coloured.end() ? kGrey : found->second;
        });
    }

    // The whole buffer, which must be the window's size.
    static testing::AssertionResult BufferShows(const Colours& coloured = {}) {
        if (screen.width != kWindowWidth || screen.height != kWindowHeight)
            return testing::AssertionFailure()
                   << "the buffer is " << screen.width << " x " << screen.height << ", expected "
                   << kWindowWidth << " x " << kWindowHeight;
        return EveryPixel(
            screen.width, screen.height, [](int x, int y) { return screen.GetPixel(x, y).Word(); },
            [&](int x, int y) { return Expected(x, y, coloured); });
    }

    // Whether the window comes to show the board with `coloured` cells without another
    // frame: what the last frame presented.
    static testing::AssertionResult WindowShows(const Colours& coloured = {}) {
        return WindowComesToShow(
            screen.window, kWindowWidth, kWindowHeight,
            [&](int x, int y) { return Expected(x, y, coloured) & 0xFFFFFFu; }, [] {});
    }
};

TEST_F(BoardTest, OneFrameIsGreyCellsOnBlack) {
    RunFrame(palette);
    EXPECT_TRUE(BufferShows());
    EXPECT_TRUE(WindowShows());
}

TEST_F(BoardTest, ChangedCellsShowInTheNextFrame) {
    RunFrame(palette);
    // Corners and an inner cell, so that a swapped board[x][y] index shows.
    board[0][0] = 1;
    board[kLast][0] = 2;
    board[0][kLast] = 1;
    board[kLast][kLast] = 2;
    board[3][7] = 2;
    const Colours changed = {{{0, 0}, kRed},
                             {{kLast, 0}, kGreen},
                             {{0, kLast}, kRed},
                             {{kLast, kLast}, kGreen},
                             {{3, 7}, kGreen}};
    RunFrame(palette);
    EXPECT_TRUE(BufferShows(changed));
    EXPECT_TRUE(WindowShows(changed)) << "the frame presented before it drew";
    // And back: nothing of the earlier frame is left behind.
    ResetBoard();
    RunFrame(palette);
    EXPECT_TRUE(BufferShows());
    EXPECT_TRUE(WindowShows());
}

TEST_F(BoardTest, AFrameTakesAtMostOneEvent) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    RunFrame(palette);
    EXPECT_EQ(input.mouseX, 12);
    EXPECT_EQ(input.mouseY, 34);
    EXPECT_FALSE(input.QuitRequested()) << "a second event was taken in the same frame";
    RunFrame(palette);
    EXPECT_TRUE(input.QuitRequested());
    input.quit = false;
}

}  // namespace
