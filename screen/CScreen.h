#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CColor.h"

// The window, its renderer, a static texture the size of the window and the CPU pixel buffer that
// the drawing methods write into. Present() uploads the buffer and shows it.
//
// The picture keeps its shape and its pixels' edges whatever the window's drawable is: SDL
// scales the width x height picture by one factor in both directions onto the middle of the
// drawable, by nearest neighbour, and `background` fills the rest. At the window's own size
// on an unscaled desktop that is the buffer as it is, pixel for pixel; on a scaled Wayland
// output the drawable has the output's density (twice the window's size at scale 2), and
// where a window manager forces another size (fullscreen), the picture is as large as fits.
//
// Drawing methods never clip or check bounds: every pixel a call touches must lie in
// 0 <= x < width, 0 <= y < height, and the buffer must exist (after CreateBuffer()).
class CScreen {
  public:
    int width = 0;
    int height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // width x height colours, row by row from the top; null until CreateBuffer().
    CColor* pixels = nullptr;
    // The colour of the drawable around the picture, where it is not of the picture's shape.
    CColor background;

    // Starts SDL (timer and video) with the video driver SDL chooses, opens a shown
    // width x height window (in the desktop's units, on every SDL) that takes no drops, and
    // an accelerated renderer for it that draws in a width x height space. Unless the user
    // names a video driver (SDL_VIDEODRIVER), a driver that shows no window is not kept:
    // with no display, SDL's start fails.
    void Init(const char* title, int width, int height);
    // Creates the ARGB8888 texture, sampled by nearest neighbour, and the pixel buffer,
    // every pixel 0x00000000. A buffer and texture made before are released first.
    void CreateBuffer();
    // With a buffer, writes `color` into every pixel; without one, clears the renderer.
    void Clear(CColor color);
    // Uploads the buffer (if any), fills the drawable with `background` and copies the
    // buffer onto the picture's place in it; then presents.
    void Present();
    // Frees the buffer, destroys texture, renderer and window, shuts SDL down, and leaves
    // every handle null. Does nothing on a screen that is not open (never opened, or
    // closed already).
    void Close();

    // x + y * width.
    int Index(int x, int y) const { return x + y * width; }
    void SetPixel(int x, int y, CColor color) { pixels[Index(x, y)] = color; }
    CColor GetPixel(int x, int y) const { return pixels[Index(x, y)]; }

    // Filled rectangle, half-open: columns x0..x1-1, rows y0..y1-1. Empty when
    // x0 >= x1 or y0 >= y1.
    void FillRect(int x0, int y0, int x1, int y1, CColor color);
    // Outline with corners (x0, y0) and (x1, y1), both inclusive. Rows y0 and y1 are
    // drawn only when x0 <= x1, the side columns only between them (y0 < y < y1).
    void DrawRect(int x0, int y0, int x1, int y1, CColor color);
    // Line from (x0, y0) to (x1, y1), both ends inclusive, max(|dx|, |dy|) + 1 pixels;
    // draws nothing when the ends coincide. Halves round away from the start, so a line
    // and its reverse may light different pixels.
    void DrawLine(int x0, int y0, int x1, int y1, CColor color);

  private:
    // Writes `count` copies of `color` from `dst` upward (none when count <= 0).
    static void FillSpan(CColor* dst, std::ptrdiff_t count, CColor color);
};

extern CScreen screen;

inline void CScreen::FillSpan(CColor* dst, std::ptrdiff_t count, CColor color) {
    // Each pixel is stored as the colour's one word: GCC 12 vectorises that loop, but
    // stores a loop of CColor copies (std::fill_n's) one pixel at a time.
    std::uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    for (std::ptrdiff_t i = 0; i < count; ++i)
        std::memcpy(static_cast<void*>(dst + i), &word, sizeof word);
}

// Inline, so that the board's loop over its cells in every frame sees each row's width.
inline void CScreen::FillRect(int x0, int y0, int x1, int y1, CColor color) {
    if (x0 >= x1 || y0 >= y1) return;
    // Locals: a pixel store may alias any member, as far as the compiler knows.
    CColor* const buffer = pixels;
    const std::ptrdiff_t stride = width;
    for (int y = y0; y < y1; ++y) FillSpan(buffer + x0 + y * stride, x1 - x0, color);
}
