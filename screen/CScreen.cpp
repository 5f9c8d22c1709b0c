#include "CScreen.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "CSDL.h"

CScreen screen;

namespace {

// Cache-line alignment: a cell row of the board then touches a single line.
constexpr std::align_val_t kBufferAlignment{64};

// Writes `count` copies of `color` from `dst` upward, four pixels per store; a span
// that is not a multiple of four ends with one store that overlaps the previous one.
inline void FillSpan(CColor* dst, std::ptrdiff_t count, CColor color) {
#if defined(__GNUC__)
    if (count >= 4) {
        using Quad = std::uint32_t __attribute__((vector_size(16)));
        std::uint32_t word;
        std::memcpy(&word, &color, sizeof word);
        const Quad quad = {word, word, word, word};
        std::ptrdiff_t i = 0;
        for (; i + 4 <= count; i += 4) std::memcpy(static_cast<void*>(dst + i), &quad, sizeof quad);
        if (i < count) std::memcpy(static_cast<void*>(dst + count - 4), &quad, sizeof quad);
        return;
    }
#endif
    for (std::ptrdiff_t i = 0; i < count; ++i) dst[i] = color;
}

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
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC,
                                width, height);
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
    if (count > 0) FillSpan(pixels, static_cast<std::ptrdiff_t>(count), color);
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

void CScreen::FillRect(int x0, int y0, int x1, int y1, CColor color) {
    if (x0 >= x1 || y0 >= y1) return;
    const std::ptrdiff_t span = x1 - x0;
    std::ptrdiff_t row = Index(x0, y0);
    for (int y = y0; y < y1; ++y, row += width) FillSpan(pixels + row, span, color);
}

void CScreen::DrawRect(int x0, int y0, int x1, int y1, CColor color) {
    if (x0 <= x1) {
        FillSpan(pixels + Index(x0, y0), x1 - x0 + 1, color);
        FillSpan(pixels + Index(x0, y1), x1 - x0 + 1, color);
    }
    if (y1 > y0 + 1) {
        for (int y = y0 + 1; y <= y1 - 1; ++y) {
            pixels[Index(x0, y)] = color;
            pixels[Index(x1, y)] = color;
        }
    }
}

void CScreen::DrawLine(int x0, int y0, int x1, int y1, CColor color) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;

    if (ady == 0) {  // horizontal, or the two ends coincide (adx == 0: nothing)
        if (adx != 0) FillSpan(pixels + Index(sx > 0 ? x0 : x1, y0), adx + 1, color);
        return;
    }
    // Walk the driving axis one pixel at a time; `majorStep` and `minorStep` are the
    // index changes of one step on each axis. The error term is raised before each pixel is plotted and
    // its step takes effect from the next pixel on.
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
        pixels[at] = color;
        if (err >= 0) {
            at += minorStep;
            err -= 2 * major;
        }
    }
}
