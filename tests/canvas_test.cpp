/*
 * Checks what CScreen writes into its pixel buffer and what of it reaches the window. The
 * CanvasTest cases run on a fixture's canvas that has a buffer and texture, while the
 * CanvasWithoutBuffer cases call Init alone and so take the paths that go straight to the
 * renderer. The fill and pixel tests clear to kSentinel, draw in kInk and hand InkedExactly a
 * predicate for the pixels that should be ink, so a stray pixel fails as well as a missed one.
 */
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CScreen.h"
#include "Canvas.h"
#include "Child.h"
#include "Picture.h"
#include "Shown.h"

namespace {

TEST_F(CanvasTest, NewBufferIsTransparentBlack) {
    // An ASSERT, since the pixel check at the end needs a buffer to read.
    ASSERT_NE(canvas.pixels, nullptr);
    ASSERT_NE(canvas.texture, nullptr);
    EXPECT_EQ(canvas.width, kWidth);
    EXPECT_EQ(canvas.height, kHeight);
    EXPECT_TRUE(EveryPixel(
        kWidth, kHeight, [&](int x, int y) { return At(x, y); },
        [](int, int) { return 0x00000000u; }));
}

TEST_F(CanvasTest, ClearWithBufferFillsEveryPixelAndLeavesTheRendererAlone) {
    // The draw colour serves as a marker: reading 1, 2, 3, 4 back after Clear shows that the
    // renderer's colour was not touched.
    ASSERT_EQ(SDL_SetRenderDrawColor(canvas.renderer, 1, 2, 3, 4), 0);
    canvas.Clear(CColor(0x12345678u));
    EXPECT_TRUE(EveryPixel(
        kWidth, kHeight, [&](int x, int y) { return At(x, y); },
        [](int, int) { return 0x12345678u; }));
    Uint8 r = 0, g = 0, b = 0, a = 0;
    ASSERT_EQ(SDL_GetRenderDrawColor(canvas.renderer, &r, &g, &b, &a), 0);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 4}));
}

TEST(CanvasWithoutBuffer, ClearClearsTheRenderer) {
    constexpr int kWidth = 32;
    constexpr int kHeight = 20;
    CScreen bare;
    bare.Init("Kelvarine canvas test", kWidth, kHeight);
    // Two colours in turn, so the second pass must replace what the first left in the target.
    for (const CColor colour : {CColor(10, 20, 30, 255), CColor(200, 100, 50, 255)}) {
        bare.Clear(colour);
        Uint8 r = 0, g = 0, b = 0, a = 0;
        ASSERT_EQ(SDL_GetRenderDrawColor(bare.renderer, &r, &g, &b, &a), 0);
        EXPECT_EQ(CColor(r, g, b, a), colour);
        std::vector<std::uint32_t> target(kWidth * kHeight);
        ASSERT_EQ(SDL_RenderReadPixels(bare.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       target.data(), kWidth * 4),
                  0)
            << SDL_GetError();
        // Compare colour only: what the target keeps of alpha is the driver's business.
        EXPECT_TRUE(EveryPixel(
            kWidth, kHeight, [&](int x, int y) { return target[x + y * kWidth] & 0xFFFFFFu; },
            [&](int, int) { return colour.Word() & 0xFFFFFFu; }));
    }
    // Clear must not have made a buffer as a side effect.
    EXPECT_EQ(bare.pixels, nullptr);
    bare.Close();
}

TEST(CanvasWithoutBuffer, PresentOnlyPresents) {
    // Without a buffer there is no texture: an upload or copy here would be a checked
    // failure that ends the process with a message.
    const ChildResult run = RunInChild([] {
        CScreen bare;
        bare.Init("Kelvarine canvas test", 32, 20);
        bare.Clear(CColor(0, 0, 0, 255));
        bare.Present();
        bare.Present();
        bare.Close();
    });
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_EQ(run.out, "");
}

TEST_F(CanvasTest, PresentShowsTheBufferInTheWindow) {
    // A picture in which every pixel differs from its neighbours, with the channels
    // apart, so that a wrong byte order, stride or offset cannot pass.
    const auto pattern = [](int x, int y) {
        // Pixel (2, 3) gives 0xFF0C1E0F: red 12, green 30, blue 15. Each channel stays in its own
        // byte while x is at most 42, y at most 25 and x + y at most 85.
        return 0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
               static_cast<std::uint32_t>(y * 10) << 8 | static_cast<std::uint32_t>((x + y) * 3);
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) canvas.SetPixel(x, y, CColor(pattern(x, y)));
    canvas.Present();

    EXPECT_TRUE(WindowComesToShow(
        canvas.window, kWidth, kHeight, [&](int px, int py) { return pattern(px, py) & 0xFFFFFFu; },
        [&] { canvas.Present(); }));
}

struct FillCase {
    const char* name;
    int x0, y0, x1, y1;
    bool empty;
};

// The corner (x1, y1) is excluded: 17, 9, 31, 23 covers columns 17 to 30 and rows 9 to 22, again
// 196 pixels. Equal or reversed corners must draw nothing.
const FillCase kFills[] = {
    {"one cell of the board, 196 pixels", 0, 0, 14, 14, false},
    {"away from the origin, so the row stride shows", 17, 9, 31, 23, false},
    {"a single pixel", 3, 4, 4, 5, false},
    {"a whole row", 0, 7, CanvasTest::kWidth, 8, false},
    {"a whole column at the right edge", CanvasTest::kWidth - 1, 0, CanvasTest::kWidth,
     CanvasTest::kHeight, false},
    {"the whole buffer", 0, 0, CanvasTest::kWidth, CanvasTest::kHeight, false},
    {"no columns (x0 == x1)", 5, 5, 5, 9, true},
    {"no rows (y0 == y1)", 5, 5, 9, 5, true},
    {"x0 > x1 and y0 < y1", 9, 5, 5, 9, true},
    {"y0 > y1", 5, 9, 9, 5, true},
};

TEST_F(CanvasTest, FillRectCoversTheHalfOpenRectangleOnly) {
    for (const FillCase& c : kFills) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or ink from the previous rectangle would count against this one.
        canvas.Clear(CColor(kSentinel));
        canvas.FillRect(c.x0, c.y0, c.x1, c.y1, CColor(kInk));
        EXPECT_TRUE(InkedExactly([&](int x, int y) {
            return !c.empty && x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        }));
    }
}

TEST_F(CanvasTest, FillRectEveryWidthAndOffset) {
    // The compiler writes rows several pixels at a time: every width and start must still
    // end exactly at x1 - 1.
    for (int x0 = 0; x0 < 5; ++x0) {
        // Width 0 is the empty rectangle; the last width ends exactly at the right edge of the
        // buffer.
        for (int w = 0; x0 + w <= kWidth; ++w) {
            SCOPED_TRACE("x0 " + std::to_string(x0) + ", width " + std::to_string(w));
            canvas.Clear(CColor(kSentinel));
            canvas.FillRect(x0, 2, x0 + w, 5, CColor(kInk));
            ASSERT_TRUE(InkedExactly(
                [&](int x, int y) { return x >= x0 && x < x0 + w && y >= 2 && y < 5; }));
        }
    }
}

TEST_F(CanvasTest, SetPixelAndGetPixel) {
    canvas.Clear(CColor(kSentinel));
    const int spots[][2] = {
        {0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {17, 11}};
    for (const auto& spot : spots) canvas.SetPixel(spot[0], spot[1], CColor(kInk));
    EXPECT_TRUE(InkedExactly([&](int x, int y) {
        return std::any_of(std::begin(spots), std::end(spots),
                           [&](const auto& spot) { return spot[0] == x && spot[1] == y; });
    }));
    EXPECT_EQ(At(17, 11), kInk);
    // Reads the array directly, so SetPixel and Index must agree on where (17, 11) lies.
    EXPECT_EQ(canvas.pixels[canvas.Index(17, 11)].Word(), kInk);
}

// Needs only a width, with no Init and no buffer: 3 + 2 * 500 = 1003, and (499, 499) gives 249999,
// the last index of a 500 x 500 picture.
TEST(CanvasIndex, IsXPlusYTimesWidth) {
    CScreen wide;
    wide.width = 500;
    const struct {
        int x, y, index;
    } cases[] = {{3, 2, 1003}, {0, 0, 0}, {499, 0, 499}, {0, 1, 500}, {499, 499, 249999}};
    for (const auto& c : cases) EXPECT_EQ(wide.Index(c.x, c.y), c.index) << c.x << ", " << c.y;
}

}  // namespace
