// The rule every scaled capture is checked against (ScaledBoardPixel in Picture.h), held
// to what SDL is known to draw: the drawables of a scaled Wayland output and of a window
// manager's forced sizes, as the captures of the real program showed them.
#include "Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Board.h"

namespace {

// The board's rectangle on drawables of the shapes that occur: the window's own shape at
// scales 1, 2 and 1.5 (a scaled Wayland output), and wider or taller ones (fullscreen, a
// window manager's maximise), with the odd pixel of an odd margin on the right or below.
TEST(PictureTest, TheBoardsRectangleOnEachDrawable) {
    constexpr int W = kWindowWidth, H = kWindowHeight;
    constexpr int d = 37;  // a margin
    const struct {
        int width, height;
        PictureRect rect;
    } cases[] = {
        {W, H, {0, 0, W, H}},
        {2 * W, 2 * H, {0, 0, 2 * W, 2 * H}},
        {3 * W / 2, 3 * H / 2, {0, 0, 3 * W / 2, 3 * H / 2}},
        {2 * W + 2 * d, 2 * H, {d, 0, 2 * W, 2 * H}},
        {2 * W + 2 * d + 1, 2 * H, {d, 0, 2 * W, 2 * H}},
        {2 * W, 2 * H + 2 * d + 1, {0, d, 2 * W, 2 * H}},
    };
    for (const auto& c : cases) {
        const PictureRect got = PictureViewport(c.width, c.height);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.width, got.height}),
                  (std::vector<int>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
            << c.width << " x " << c.height;
    }
}

// At the window's own size the rule is the board itself; at scale 2 each board pixel is a
// 2 x 2 block; at 1.5, where the window's sides, the pitch and the cell are even, the cells
// and the pitch are one and a half times as large. No drawable pixel there lies on an edge
// between two colours.
TEST(PictureTest, WholeAndHalfFactorsAreBlocksOfTheBoard) {
    struct Case {
        const char* name;
        int width, height;
        int pitch, cell;  // in drawable pixels
    };
    std::vector<Case> cases = {
        {"unscaled", kWindowWidth, kWindowHeight, kCellPitch, kCellSize},
        {"scale 2", kWindowWidth * 2, kWindowHeight * 2, kCellPitch * 2, kCellSize * 2},
    };
    if (kWindowWidth % 2 == 0 && kWindowHeight % 2 == 0 && kCellPitch % 2 == 0 &&
        kCellSize % 2 == 0)
        cases.push_back({"scale 1.5", kWindowWidth * 3 / 2, kWindowHeight * 3 / 2,
                         kCellPitch * 3 / 2, kCellSize * 3 / 2});
    const auto blocks = [](int x, int y, int pitch, int cell) {
        const bool inside = x / pitch < kBoardCells && y / pitch < kBoardCells &&
                            x % pitch < cell && y % pitch < cell;
        return (inside ? kStateColours[0] : kBackgroundColour) & 0xFFFFFFu;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr std::uint32_t kNoColour = 0x01020304u;  // matches nothing: the first choice
        EXPECT_TRUE(EveryPixel(
            c.width, c.height,
            [&](int x, int y) { return ScaledBoardPixel(x, y, c.width, c.height, kNoColour); },
            [&](int x, int y) { return blocks(x, y, c.pitch, c.cell); }));
    }
}

// The largest power of two that divides n (n > 0).
constexpr int PowerOfTwoIn(int n) {
    return n & -n;
}

// At some factors (fullscreen on a display 2.25 times the default window's height, say) the
// centres of some drawable pixels fall on the edge between a cell and a gap: either colour
// is the board there, and only those two. The drawable is the first one, four times the
// window's width and higher than the window, where that happens along the first row of cells.
// A centre falls on the edge before picture pixel k only where (2i + 1) * width is
// 2 * k * span, so where the largest power of two in k is below the one in the window's
// width: on a board whose every edge between two colours lies at a multiple of that, no
// drawable has such a pixel.
TEST(PictureTest, AnEdgeBetweenTwoColoursAllowsEither) {
    bool anEdgeCanFall = false;
    for (int k = 1; k < kWindowWidth; ++k)
        anEdgeCanFall |= StartingBoardPixel(k - 1, 0) != StartingBoardPixel(k, 0) &&
                         PowerOfTwoIn(k) < PowerOfTwoIn(kWindowWidth);
    if (!anEdgeCanFall)
        GTEST_SKIP() << "every edge between two of the board's colours lies at a multiple of "
                     << PowerOfTwoIn(kWindowWidth)
                     << " pixels, so no drawable pixel's centre falls on one";
    constexpr int kWide = kWindowWidth * 4;
    int high = kWindowHeight, x = 0, y = 0;
    bool found = false;
    while (!found && ++high < 4 * kWindowHeight) {
        const PictureRect rect = PictureViewport(kWide, high);
        y = rect.y + rect.height * kCellSize / (2 * kWindowHeight);  // in the first row of cells
        for (x = rect.x; x < rect.x + rect.width; ++x) {
            const SourcePixels from = SourceOf(x - rect.x, rect.width, kWindowWidth);
            if (StartingBoardPixel(from.first, 0) != StartingBoardPixel(from.other, 0)) {
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found) << "no pixel on an edge between two colours";
    constexpr std::uint32_t kNoColour = 0x01020304u;  // matches nothing: the first choice
    SCOPED_TRACE(std::to_string(kWide) + " x " + std::to_string(high));
    for (const std::uint32_t colour : {kStateColours[0], kBackgroundColour})
        EXPECT_EQ(ScaledBoardPixel(x, y, kWide, high, colour), colour & 0xFFFFFFu)
            << Hex(colour) << " at (" << x << ", " << y << ")";
    EXPECT_EQ(ScaledBoardPixel(x, y, kWide, high, kStateColours[1]) & 0xFFFFFFu,
              ScaledBoardPixel(x, y, kWide, high, kNoColour))
        << "a colour the board has nowhere near is not allowed";
}

}  // namespace
