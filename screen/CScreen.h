#pragma once

#include <SDL.h>

#include <cstddef>

#include "CColor.h"
#include "Span.h"

// The window, its renderer, a static texture the size of the window and the CPU pixel buffer that
// the drawing methods write into. Present() uploads the buffer and shows it.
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

    // Starts SDL (timer and video) with the video driver SDL chooses, opens a shown
    // width x height window that takes no drops and an accelerated renderer for it. Unless
    // the user names a video driver (SDL_VIDEODRIVER), a driver that shows no window is not
    // kept: with no display, SDL's start fails.
    void Init(const char* title, int width, int height);
    // Creates the ARGB8888 texture and the pixel buffer, every pixel 0x00000000. A buffer
    // and texture made before are released first.
    void CreateBuffer();
    // With a buffer, writes `color` into every pixel; without one, clears the renderer.
    void Clear(CColor color);
    // Uploads the buffer (if any), copies it over the whole window and presents.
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
};

extern CScreen screen;

// Inline: the board calls it 900 times a frame for 14 x 14 squares.
inline void CScreen::FillRect(int x0, int y0, int x1, int y1, CColor color) {
    if (x0 >= x1 || y0 >= y1) return;
    const std::ptrdiff_t count = x1 - x0;
    const std::ptrdiff_t stride = width;
    const int rows = y1 - y0;
    CColor* const first = pixels + Index(x0, y0);
    // Rows of 8 to 16 pixels (a board cell's 14) take four overlapping stores each, here,
    // so that a caller's loop over cells inlines them; other widths go out of line.
    if (count < 8 || count > 16) {
        span::FillRows(first, stride, count, rows, color);
        return;
    }
    const span::Quad quad = span::Splat(color);
    for (int i = 0; i < rows; ++i) span::Fill8To16(first + i * stride, count, quad);
}
