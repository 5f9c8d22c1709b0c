// The rule every scaled capture is checked against (ScaledBoardPixel in Picture.h), held
// to what SDL is known to draw: the drawables of a scaled Wayland output and of a window
// manager's forced sizes, as the captures of the real program showed them.
#include "Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Board.h"

namespace {

// The board's rectangle on drawables of the shapes that occur (the board is square).
TEST(PictureTest, TheBoardsRectangleOnEachDrawable) {
    static_assert(kWindowWidth == kWindowHeight, "the rectangles below are a square board's");
    constexpr int W = kWindowWidth;
    const struct {
        int width, height;
        PictureRect rect;
    } cases[] = {
        {W, W, {0, 0, W, W}},                                  // unscaled
        {2 * W, 2 * W, {0, 0, 2 * W, 2 * W}},                  // a Wayland output at scale 2
        {3 * W / 2, 3 * W / 2, {0, 0, 3 * W / 2, 3 * W / 2}},  // at scale 1.5
        {1920, 1080, {420, 0, 1080, 1080}},                    // fullscreen
        {1920, 1041, {439, 0, 1041, 1041}},  // fluxbox's maximise, beneath its toolbar
        {1041, 1920, {0, 439, 1041, 1041}},
    };
    for (const auto& c : cases) {
        const PictureRect got = PictureViewport(c.width, c.height);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.width, got.height}),
                  (std::vector<int>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
            << c.width << " x " << c.height;
    }
}

// At the window's own size the rule is the board itself; at scale 2 each board pixel is a
// 2 x 2 block (cells of 28 x 28, gaps of 4); at 1.5 the cells are 21 x 21 at a pitch of 24.
// No drawable pixel there lies on an edge between two colours.
TEST(PictureTest, WholeAndHalfFactorsAreBlocksOfTheBoard) {
    const struct {
        const char* name;
        int size;
        int pitch, cell;  // in drawable pixels
    } cases[] = {
        {"unscaled", kWindowWidth, kCellPitch, kCellSize},
        {"scale 2", kWindowWidth * 2, kCellPitch * 2, kCellSize * 2},
        {"scale 1.5", kWindowWidth * 3 / 2, kCellPitch * 3 / 2, kCellSize * 3 / 2},
    };
    const auto blocks = [](int x, int y, int pitch, int cell) {
        const bool inside = x / pitch < kBoardCells && y / pitch < kBoardCells &&
                            x % pitch < cell && y % pitch < cell;
        return (inside ? kStateColours[0] : kBackgroundColour) & 0xFFFFFFu;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr std::uint32_t kNoColour = 0x01020304u;  // matches nothing: the first choice
        EXPECT_TRUE(EveryPixel(
            c.size, c.size,
            [&](int x, int y) { return ScaledBoardPixel(x, y, c.size, c.size, kNoColour); },
            [&](int x, int y) { return blocks(x, y, c.pitch, c.cell); }));
    }
}

// Scaled by 2.25 (fullscreen on a display 2.25 times the window's height) the centres of some
// drawable pixels fall on the edge between a cell and a gap (pixel 31 of the board's
// rectangle maps to 14.0): either colour is the board there, and only those two.
TEST(PictureTest, AnEdgeBetweenTwoColoursAllowsEither) {
    constexpr int kWide = kWindowWidth * 4, kHigh = kWindowHeight * 9 / 4;
    const PictureRect rect = PictureViewport(kWide, kHigh);
    const int y = rect.y + kCellSize / 2;  // through the first row of cells
    int x = rect.x;
    while (x < rect.x + rect.width) {
        const SourcePixels from = SourceOf(x - rect.x, rect.width, kWindowWidth);
        if (StartingBoardPixel(from.first, 0) != StartingBoardPixel(from.other, 0)) break;
        ++x;
    }
    ASSERT_LT(x, rect.x + rect.width) << "no pixel on an edge between two colours";
    for (const std::uint32_t colour : {kStateColours[0], kBackgroundColour})
        EXPECT_EQ(ScaledBoardPixel(x, y, kWide, kHigh, colour), colour & 0xFFFFFFu)
            << Hex(colour) << " at (" << x << ", " << y << ")";
    EXPECT_EQ(ScaledBoardPixel(x, y, kWide, kHigh, kStateColours[1]) & 0xFFFFFFu,
              ScaledBoardPixel(x, y, kWide, kHigh, 0x01000000u))
        << "a colour the board has nowhere near is not allowed";
}

}  // namespace
