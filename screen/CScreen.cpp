#include "CScreen.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "CSDL.h"

CScreen screen;

namespace {

// Cache-line alignment: a cell row of the board then touches a single line.
constexpr std::align_val_t kBufferAlignment{64};

// The one driver that shows no window and that SDL takes without being named: `offscreen`
// on SDL 2 (2.0.14 to 2.32, where it is built in), the last it tries before `dummy`. SDL 2
// creates `dummy` (and its `evdev`) only when SDL_VIDEODRIVER names them, and beneath
// SDL 3 `offscreen` too, so on sdl2-compat StartVideo never reaches this.
bool ShowsNoWindow(std::string_view driver) {
    return driver == "offscreen";
}

// The environment variable in which the user names SDL's video driver. SDL 2.0.22 and
// later also take it as a hint of that name, which the program never sets; every SDL reads
// the variable, and SDL_GetHint returns it where no hint is set.
constexpr const char* kVideoDriverVariable = "SDL_VIDEODRIVER";
// The text SDL itself gives when it finds no video driver that works.
constexpr const char* kNoVideoDevice = "No available video device";

// The video driver is SDL's own choice: a user's SDL_VIDEODRIVER, or else whatever this SDL
// takes by itself for the desktop it finds (SDL 3 beneath sdl2-compat, for one, weighs
// Wayland against XWayland). Where SDL, told nothing, ends its search at a driver that
// shows no window (SDL 2 walks down to `offscreen` when there is no display), the start
// fails as it does on an SDL that has no such driver, with SDL's own text, instead of
// running unseen. An empty SDL_VIDEODRIVER names nothing here.
void StartVideo(Uint32 flags) {
    sdl.Init(flags);
    const char* named = sdl.GetHint(kVideoDriverVariable);
    if (named != nullptr && *named != '\0') return;
    const char* current = sdl.GetCurrentVideoDriver();
    if (current == nullptr || !ShowsNoWindow(current)) return;
    sdl.SetError(kNoVideoDevice);
    sdl.Fail("CSDL::Init");
}

// The program does nothing with drops. With SDL's drop events off before the window is
// made, the window never offers itself as a drop target (SDL 2 then sets no XdndAware on
// it), so a drag over it shows that it is not accepted and the drag source sends it
// nothing; SDL queues no drop even for a source that sends one regardless. Anything that
// still arrives is freed by CInput.
void RefuseDrops() {
    for (const Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        sdl.EventState(type, SDL_DISABLE);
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
    StartVideo(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    RefuseDrops();
    width = w;
    height = h;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_SHOWN);
    // Its size and no other: X11's size hints pin a window that is not resizable, and
    // these bounds do the same on Wayland, where SDL 2.26 on its own lets a tiling
    // compositor stretch the window into a tile (sway) or maximise it (KWin); with both
    // bounds at its size the compositor floats it and offers no maximise.
    sdl.SetWindowMinimumSize(window, width, height);
    sdl.SetWindowMaximumSize(window, width, height);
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
    FillSpan(pixels, static_cast<std::ptrdiff_t>(width) * height, color);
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
        FillSpan(buffer + Index(x0, y0), x1 - x0 + 1, color);
        FillSpan(buffer + Index(x0, y1), x1 - x0 + 1, color);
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
        if (adx != 0) FillSpan(buffer + Index(sx > 0 ? x0 : x1, y0), adx + 1, color);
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
