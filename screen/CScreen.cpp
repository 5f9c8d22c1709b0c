#include "CScreen.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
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
// later also take it as a hint of that name, which the program sets only below the user's
// (PreferWayland); every SDL reads the variable, and SDL_GetHint returns it first.
constexpr const char* kVideoDriverVariable = "SDL_VIDEODRIVER";
// The text SDL itself gives when it finds no video driver that works.
constexpr const char* kNoVideoDevice = "No available video device";

// SDL 2 tries X11 before Wayland, so on a Wayland desktop, which runs Xwayland beside it, it
// takes X11 and the window goes through Xwayland: on a scaled output the compositor then
// either blurs it (KWin 5.27, GNOME's fractional scaling) or shows it at the output's pixels,
// half its size at scale 2 (GNOME, KWin 6). Its Wayland driver draws it crisp at its size
// there, and from SDL 2.26 on it also draws its frame on every compositor (libdecor, where
// the compositor draws none: GNOME), keeps the picture crisp at a fractional scale
// (viewporter) and reads the driver's name as a hint, a list tried in its order. On such an
// SDL with a Wayland desktop there (WAYLAND_DISPLAY), Wayland comes first and every other
// driver after it in SDL's own order, as a hint of the lowest priority, below the user's
// SDL_VIDEODRIVER. SDL 2.0.14 has no libdecor, and so no frame on GNOME; the releases
// between are left to SDL's own order too. SDL 3 beneath sdl2-compat, which reports 2.32.50
// and later, weighs Wayland against Xwayland itself.
bool PrefersWayland(const SDL_version& version) {
    const int number = SDL_VERSIONNUM(version.major, version.minor, version.patch);
    return number >= SDL_VERSIONNUM(2, 26, 0) && number < SDL_VERSIONNUM(2, 32, 50);
}

bool OnWaylandDesktop() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0';
}

void PreferWayland() {
    if (!OnWaylandDesktop() || !PrefersWayland(sdl.GetVersion())) return;
    std::string order = "wayland";
    const int count = sdl.GetNumVideoDrivers();
    for (int i = 0; i < count; ++i) {
        const char* name = sdl.GetVideoDriver(i);
        if (name == nullptr || std::string_view(name) == "wayland") continue;
        order += ',';
        order += name;
    }
    // Not checked: SDL refuses a hint of the lowest priority only where one is set already,
    // and then that one decides.
    sdl.SetHintWithPriority(kVideoDriverVariable, order.c_str(), SDL_HINT_DEFAULT);
}

// The video driver is the user's SDL_VIDEODRIVER, or else whatever this SDL takes by itself
// for the desktop it finds (SDL 3 beneath sdl2-compat, for one, weighs Wayland against
// XWayland), with Wayland first where PreferWayland says. Where SDL, told nothing, ends its
// search at a driver that shows no window (SDL 2 walks down to `offscreen` when there is no
// display), the start fails as it does on an SDL that has no such driver, with SDL's own
// text, instead of running unseen. An empty SDL_VIDEODRIVER names nothing here, but SDL
// then keeps its own order.
void StartVideo(Uint32 flags) {
    const char* named = sdl.GetHint(kVideoDriverVariable);
    const bool userNamed = named != nullptr && *named != '\0';
    if (named == nullptr) PreferWayland();
    sdl.Init(flags);
    if (userNamed) return;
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

// sdl2-compat turns SDL 3's SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY on as SDL starts, with the
// priority a program's own SDL_SetHint has, and SDL 3 reads it while its Wayland driver
// starts, within the same SDL_Init: a hint the program sets before is replaced, one set
// after comes too late. On a scaled output the window is then sized in the output's pixels,
// 240 x 240 of the desktop's units at scale 2. Set with the priority that outranks SDL's
// own settings, before SDL starts, the hint is off and the window keeps its size in the
// desktop's units, as on SDL 2; unless the user's environment names the variable, which is
// then left to decide. SDL 2 knows no such hint and keeps it unread.
constexpr const char* kScaleToDisplayHint = "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY";

void KeepDesktopUnits() {
    if (sdl.GetHint(kScaleToDisplayHint) != nullptr) return;
    sdl.SetHintWithPriority(kScaleToDisplayHint, "0", SDL_HINT_OVERRIDE);
}

// SDL fits the logical size into the drawable as SDL_HINT_RENDER_LOGICAL_SIZE_MODE says, a
// hint that the user's environment variable of that name sets unless the program's own has
// the priority that outranks it. "overscan" (or "1") fills the drawable and crops the
// picture on its longer sides. The picture is always shown whole ("letterbox", SDL's
// default), just as its sampling is nearest whatever SDL_RENDER_SCALE_QUALITY says. SDL
// reads the hint as the logical size is set (SDL 2 again whenever the drawable's size
// changes; sdl2-compat hands it to SDL 3 as its logical presentation), so it is set before
// that; with that priority SDL never refuses it.
void KeepWholePicture() {
    sdl.SetHintWithPriority(SDL_HINT_RENDER_LOGICAL_SIZE_MODE, "letterbox", SDL_HINT_OVERRIDE);
}

// Whether the video driver that SDL started is its Wayland one.
bool OnWayland() {
    const char* driver = sdl.GetCurrentVideoDriver();
    return driver != nullptr && std::string_view(driver) == "wayland";
}

// On Wayland the window asks for a drawable of the output's density: on a scaled output the
// compositor otherwise scales the window's pixels itself, and blurs them (weston at scale 2,
// sway at 1.5). X11 has no such drawable and SDL ignores the flag there; elsewhere (the web,
// Windows) it would change the page's or the window's size, so it is asked on Wayland alone.
Uint32 WindowFlags(bool wayland) {
    return SDL_WINDOW_SHOWN | (wayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
}

// Unless told otherwise, SDL asks OpenGL for at least 3, 3 and 2 bits of red, green and
// blue, and SDL 2.0.14's Wayland driver takes the EGL configuration nearest to that, a
// 16-bit one (RGB565) under weston: every colour loses its low bits, the board's grey too.
// Newer SDLs (2.26, 2.32, SDL 3) prefer 8 bits of each by themselves. So on Wayland the
// drawable is asked for the 8 bits of each that the buffer holds, before the window is
// made. Elsewhere the request stays as it was, and so does the drawable (GLX, for one,
// takes the deepest visual that has at least what is asked).
// Not checked: once video has started, SDL refuses these only when it is built without
// OpenGL, where nothing would read them.
void AskTrueColour() {
    for (const SDL_GLattr attr : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE})
        sdl.GL_SetAttribute(attr, 8);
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
    KeepDesktopUnits();
    StartVideo(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    RefuseDrops();
    width = w;
    height = h;
    const bool wayland = OnWayland();
    if (wayland) AskTrueColour();
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, WindowFlags(wayland));
    // Its size and no other: X11's size hints pin a window that is not resizable, and
    // these bounds do the same on Wayland, where SDL 2.26 on its own lets a tiling
    // compositor stretch the window into a tile (sway) or maximise it (KWin); with both
    // bounds at its size the compositor floats it and offers no maximise.
    sdl.SetWindowMinimumSize(window, width, height);
    sdl.SetWindowMaximumSize(window, width, height);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    // Whatever the drawable's size, the picture keeps its shape: SDL scales the whole-window
    // copy by one factor and centres it (a factor of 1 at the window's own size). It is not
    // held to whole factors: at scale 1.5 that would show the picture at a factor of 1 in
    // the middle of its drawable, two thirds of its size in the desktop's units.
    KeepWholePicture();
    sdl.RenderSetLogicalSize(renderer, width, height);
}

void CScreen::CreateBuffer() {
    ReleaseBuffer(pixels, texture);
    // BGRA32 names the byte order of CColor; on little-endian machines it is ARGB8888.
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, width,
                                height);
    // Every pixel of the drawable is one of the buffer's, even where the user's environment
    // asks SDL for smoothed scaling (SDL_RENDER_SCALE_QUALITY) or SDL's default is another.
    sdl.SetTextureScaleMode(texture, SDL_ScaleModeNearest);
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
        // Where the drawable is not of the picture's shape, what lies beside the picture is
        // undefined after a present unless drawn again (SDL 2 draws nothing there), so the
        // whole drawable is cleared every frame before the copy. Where the copy covers it all
        // the clear costs nothing measurable (the benchmark's frames beside each other).
        sdl.SetRenderDrawColor(renderer, background.r, background.g, background.b, background.a);
        sdl.RenderClear(renderer);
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
