#include "CScreen.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "CSDL.h"
#include "Span.h"

CScreen screen;

namespace {

// Cache-line alignment: a cell row of the board then touches a single line.
constexpr std::align_val_t kBufferAlignment{64};

// Left to itself, SDL ends its search for a video driver at `offscreen`, which starts
// without a display and shows nothing, so a run with no display would go on unseen.
// Unless the user names a driver, SDL is offered its own list, in its order, without the
// drivers that show no window: `offscreen`, `dummy`, and `evdev` (the dummy driver with
// evdev input, which SDL starts whenever it is the only name offered). When none of the
// others can start, SDL_Init fails.
void OfferWindowedVideoDrivers() {
    const char* chosen = sdl.GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen != nullptr && *chosen != '\0') return;
    std::string offered;
    for (int i = 0; i < sdl.GetNumVideoDrivers(); ++i) {
        const char* name = sdl.GetVideoDriver(i);
        if (name == nullptr) continue;
        const std::string_view driver(name);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        if (!offered.empty()) offered += ',';
        offered += driver;
    }
    // An empty list would mean "no choice" to SDL; a name no driver has makes it fail.
    if (offered.empty()) offered = "windowed video driver";
    sdl.SetHint(SDL_HINT_VIDEODRIVER, offered.c_str());
}

void ReleaseBuffer(CColor*& pixels, SDL_Texture*& texture) {
    if (pixels == nullptr) return;
    ::operator delete[](pixels, kBufferAlignment);
    pixels = nullptr;
    sdl.DestroyTexture(texture);
    texture = nullptr;
}

}  // namespace

void CScreen::Init(const char* title, int w, int h) {
    OfferWindowedVideoDrivers();
    sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    width = w;
    height = h;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_SHOWN);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateBuffer() {
    ReleaseBuffer(pixels, texture);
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
    if (window == nullptr) return;  // never opened, or closed already
    ReleaseBuffer(pixels, texture);
    sdl.DestroyRenderer(renderer);
    renderer = nullptr;
    sdl.DestroyWindow(window);
    window = nullptr;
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
        span::Fill(buffer + Index(x0, y0), count, color);
        span::Fill(buffer + Index(x0, y1), count, color);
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
