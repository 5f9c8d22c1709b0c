#pragma once

#include <cmath>
#include <cstdint>

#include "Board.h"

// The board picture: cell (cx, cy) covers the pixels kCellPitch * cx up to
// kCellPitch * cx + kCellSize - 1 across, and the same down, in cell(cx, cy); every other
// pixel of the window, between the cells and beyond the last, is the background.
template <class Cell>
std::uint32_t BoardPixel(int x, int y, Cell&& cell) {
    const int cx = x / kCellPitch;
    const int cy = y / kCellPitch;
    if (cx < kBoardCells && cy < kBoardCells && x % kCellPitch < kCellSize &&
        y % kCellPitch < kCellSize)
        return cell(cx, cy);
    return kBackgroundColour;
}

// The board as the program shows it: every cell in state 0.
inline std::uint32_t StartingBoardPixel(int x, int y) {
    return BoardPixel(x, y, [](int, int) { return kStateColours[0]; });
}

// --- The board on a drawable of another size ----------------------------------------------

// Where SDL puts the kWindowWidth x kWindowHeight picture on a drawable of another size
// (a window a window manager made fullscreen, or one of a scaled Wayland output's
// density): the rectangle of its logical size, which SDL 2 (UpdateLogicalSize) and SDL 3
// (its letterbox presentation) work out alike, in single precision. Where the drawable has
// the picture's shape (its aspect within 0.0001) it is the whole drawable; otherwise the
// drawable's whole height (or width), the other side floor(picture's side * factor) with
// the factor the drawable's side over the picture's, and the spare pixels split with the odd
// one after the picture (the picture starts at their half, rounded down).
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline PictureRect PictureViewport(int drawableWidth, int drawableHeight) {
    const float want = static_cast<float>(kWindowWidth) / static_cast<float>(kWindowHeight);
    const float real = static_cast<float>(drawableWidth) / static_cast<float>(drawableHeight);
    if (std::fabs(want - real) < 0.0001f) return {0, 0, drawableWidth, drawableHeight};
    if (want > real) {
        const float factor = static_cast<float>(drawableWidth) / static_cast<float>(kWindowWidth);
        const int height = static_cast<int>(std::floor(static_cast<float>(kWindowHeight) * factor));
        return {0, (drawableHeight - height) / 2, drawableWidth, height};
    }
    const float factor = static_cast<float>(drawableHeight) / static_cast<float>(kWindowHeight);
    const int width = static_cast<int>(std::floor(static_cast<float>(kWindowWidth) * factor));
    return {(drawableWidth - width) / 2, 0, width, drawableHeight};
}

// The picture's pixels that pixel i (0 <= i < span) of the picture's rectangle, along one
// axis, shows when `count` picture pixels are drawn over `span` by nearest sampling (SDL's
// copy of the texture, filtered GL_NEAREST): its centre i + 1/2 lies at
// (i + 1/2) * count / span in the picture, and the pixel that holds that point is shown,
// floor((2i + 1) * count / (2 * span)). Where that point is a whole number k it lies on
// the edge between pixels k - 1 and k, and the GL's rounding of the coordinate it
// interpolates may take either (Mesa's llvmpipe takes both, at different places): `other`
// is then k - 1, and otherwise `first` again. At a whole factor, and at 1.5, no such edge
// falls between two of the board's colours.
struct SourcePixels {
    int first = 0;
    int other = 0;
};

inline SourcePixels SourceOf(int i, int span, int count) {
    const long long point = (2LL * i + 1) * count;
    const int first = static_cast<int>(point / (2LL * span));
    const bool onEdge = point % (2LL * span) == 0 && first > 0;
    return {first, onEdge ? first - 1 : first};
}

// The board with every cell in state 0 as SDL shows it on a drawable of width x height
// pixels: the picture's rectangle shows the board's pixels that SourceOf names, and every
// pixel around it is `around` (the screen's background, the board's own unless a test
// paints it otherwise). Where a drawable pixel may show either of two board pixels and
// `actual` (0x00RRGGBB, or with alpha) is one of them, that one; otherwise the first.
// Alpha is dropped, as a capture has none.
inline std::uint32_t ScaledBoardPixel(int x, int y, int width, int height, std::uint32_t actual,
                                      std::uint32_t around = kBackgroundColour) {
    constexpr std::uint32_t kRgb = 0xFFFFFFu;
    const PictureRect picture = PictureViewport(width, height);
    const int px = x - picture.x;
    const int py = y - picture.y;
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return around & kRgb;
    const SourcePixels across = SourceOf(px, picture.width, kWindowWidth);
    const SourcePixels down = SourceOf(py, picture.height, kWindowHeight);
    const std::uint32_t first = StartingBoardPixel(across.first, down.first) & kRgb;
    for (const int sx : {across.first, across.other})
        for (const int sy : {down.first, down.other})
            if ((StartingBoardPixel(sx, sy) & kRgb) == (actual & kRgb)) return actual & kRgb;
    return first;
}
