#include "CScreen.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "CSDL.h"
#include "Span.h"

CScreen screen;

namespace {

// Cache-line alignment: a cell row of the board then touches a single line.
constexpr std::align_val_t kBufferAlignment{64};

}  // namespace

void CScreen::Init(const char* title, int w, int h) {
    sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    width = w;
    height = h;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_SHOWN);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateBuffer() {
    // BGRA32 names the byte order of CColor; on little-endian machines it is ARGB8888.
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, width,
                                height);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    void* storage = ::operator new[](count * sizeof(CColor), kBufferAlignment);
    std::memset(storage, 0, count * sizeof(CColor));
    pixels = static_cast<CColor*>(storage);
}

void CScreen::Clear(CColor color) {
    if (pixels == nullptr) {
        sdl.SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
        sdl.RenderClear(renderer);
        return;
    }
    const long long count = static_cast<long long>(width) * height;
    if (count > 0) span::Fill(pixels, static_cast<std::ptrdiff_t>(count), color);
}

void CScreen::Present() {
    if (pixels != nullptr) {
        sdl.UpdateTexture(texture, nullptr, pixels, width * static_cast<int>(sizeof(CColor)));
        sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl.RenderPresent(renderer);
}

void CScreen::Close() {
    if (pixels != nullptr) {
        ::operator delete[](pixels, kBufferAlignment);
        sdl.DestroyTexture(texture);
    }
    sdl.DestroyRenderer(renderer);
    sdl.DestroyWindow(window);
    sdl.Quit();
}

// The drawing loops below keep the buffer and its stride in locals: a pixel is stored
// through bytes, which may alias any member, so the compiler would otherwise reload
// `pixels` and `width` after every store.

void CScreen::DrawRect(int x0, int y0, int x1, int y1, CColor color) {
    CColor* const buffer = pixels;
    const std::ptrdiff_t stride = width;
    if (x0 <= x1) {
        const std::ptrdiff_t count = x1 - x0 + 1;
        const span::Quad quad = span::Splat(color);
        span::Fill(buffer + Index(x0, y0), count, color, quad);
        span::Fill(buffer + Index(x0, y1), count, color, quad);
    }
    // The side columns, x0 and x1, between the two rows.
    const std::ptrdiff_t across = x1 - x0;
    std::ptrdiff_t at = Index(x0, y0 + 1);
    for (int y = y0 + 1; y < y1; ++y, at += stride) {
        buffer[at] = color;
        buffer[at + across] = color;
    }
}

void CScreen::DrawLine(int x0, int y0, int x1, int y1, CColor color) {
    CColor* const buffer = pixels;
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;

    if (ady == 0) {  // horizontal, or the two ends coincide (adx == 0: nothing)
        if (adx != 0) span::Fill(buffer + Index(sx > 0 ? x0 : x1, y0), adx + 1, color);
        return;
    }
    // Walk the driving axis one pixel at a time; `majorStep` and `minorStep` are the
    // index changes of one step on each axis. The error term is raised before each pixel
    // is plotted and its step takes effect from the next pixel on.
    const int xStep = sx;
    const int yStep = sy * width;
    const bool xDrives = adx >= ady;
    const int major = xDrives ? adx : ady;
    const int minor = xDrives ? ady : adx;
    const int majorStep = xDrives ? xStep : yStep;
    const int minorStep = xDrives ? yStep : xStep;
    int at = Index(x0, y0);
    int err = -major;
    for (int i = 0; i <= major; ++i, at += majorStep) {
        err += 2 * minor;
        buffer[at] = color;
        if (err >= 0) {
            at += minorStep;
            err -= 2 * major;
        }
    }
}
