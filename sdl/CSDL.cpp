/*
 * Passes calls on to SDL and tests results by SDL's two conventions: a non-zero int or a null
 * pointer means failure. Checked wrappers hand a failure to Fail(), which does not return, so what
 * they give back is usable; the rest pass SDL's answer on or have none to give. Init() alone does
 * more, asking GetVersion() whether standard output must be diverted while SDL starts.
 */
#include "CSDL.h"

#include <cstdio>
#include <cstdlib>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

// Has no data members: the state behind these calls is SDL's own, global to the process.
CSDL sdl;

namespace {

// SDL's KMSDRM video driver reports a missing /dev/dri/ with printf, on standard output,
// each time SDL tries it: on a machine without a display every start that names no driver.
// SDL offers nothing to silence it. The printf is in SDL 2.0.14 (KMSDRM_LEGACY, twice) and
// 2.0.16 (KMSDRM); from 2.0.18 to 2.0.22 it is commented out, and 2.24 has none.
bool PrintsWhileStarting(const SDL_version& version) {
    // SDL_VERSIONNUM is major * 1000 + minor * 100 + patch, so 2.0.16 gives 2016 < 2018 (true),
    // and 2.24.0 gives 4400 (false).
    return SDL_VERSIONNUM(version.major, version.minor, version.patch) < SDL_VERSIONNUM(2, 0, 18);
}

#ifdef __linux__
// For its lifetime, what is written on standard output (descriptor 1, and the C library's
// stdout buffer) goes to /dev/null; the standard output of before is back afterwards.
class DiscardedStandardOutput {
  public:
    // Any failure here leaves `saved` at -1 and the output where it was: start-up goes on, merely
    // undiverted.
    explicit DiscardedStandardOutput(bool discard) {
        if (!discard) return;
        // Text already buffered belongs to the real output; unflushed, it would end in /dev/null
        // with the rest.
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        // The copy takes number 3 or above, so it never fills a closed standard descriptor, and
        // close-on-exec keeps it out of programs started meanwhile.
        saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        // When dup2 fails, descriptor 1 is still the original, so the copy is dropped and the
        // destructor has nothing to undo.
        if (saved >= 0 && dup2(null, STDOUT_FILENO) < 0) {
            close(saved);
            saved = -1;
        }
        close(null);
    }
    // A second owner of `saved` would restore and close the same descriptor twice.
    DiscardedStandardOutput(const DiscardedStandardOutput&) = delete;
    DiscardedStandardOutput& operator=(const DiscardedStandardOutput&) = delete;
    ~DiscardedStandardOutput() {
        if (saved < 0) return;
        std::fflush(stdout);  // into /dev/null still
        // Puts the original back on descriptor 1, which closes /dev/null there; only then is the
        // copy spare.
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

  private:
    int saved = -1;  // the standard output of before, while it is discarded
};
#else
// Elsewhere SDL has no KMSDRM driver (it is Linux's alone), and nothing to discard.
class DiscardedStandardOutput {
  public:
    // Takes the same argument as the Linux class, so Init() needs no platform test.
    explicit DiscardedStandardOutput(bool) {}
};
#endif

}  // namespace

// Reads SDL's current error text, so call it before another SDL call can replace it. exit()
// flushes the line and runs the exit handlers.
void CSDL::Fail(const char* where) {
    std::printf("Error in %s : %s\n", where, SDL_GetError());
    std::exit(1);
}

void CSDL::Init(Uint32 flags) {
    // Declared outside the block so that it outlives the diversion: Fail() must print after
    // standard output is back, or its message would be lost.
    int result = 0;
    {
        const DiscardedStandardOutput discarded(PrintsWhileStarting(GetVersion()));
        result = SDL_Init(flags);
    }
    if (result != 0) Fail("CSDL::Init");
}

void CSDL::Quit() {
    SDL_Quit();
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) Fail("CSDL::CreateWindow");
    return window;
}

void CSDL::DestroyWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
}

void CSDL::SetWindowMinimumSize(SDL_Window* window, int w, int h) {
    SDL_SetWindowMinimumSize(window, w, h);
}

void CSDL::SetWindowMaximumSize(SDL_Window* window, int w, int h) {
    SDL_SetWindowMaximumSize(window, w, h);
}

bool CSDL::GL_SetAttribute(SDL_GLattr attr, int value) {
    // SDL returns 0 for success here, hence the comparison.
    return SDL_GL_SetAttribute(attr, value) == 0;
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr) Fail("CSDL::CreateRenderer");
    return renderer;
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer) {
    SDL_DestroyRenderer(renderer);
}

void CSDL::RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h) {
    if (SDL_RenderSetLogicalSize(renderer, w, h) != 0) Fail("CSDL::RenderSetLogicalSize");
}

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    if (SDL_SetRenderDrawColor(renderer, r, g, b, a) != 0) Fail("CSDL::SetRenderDrawColor");
}

void CSDL::RenderClear(SDL_Renderer* renderer) {
    if (SDL_RenderClear(renderer) != 0) Fail("CSDL::RenderClear");
}

void CSDL::RenderPresent(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
}

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (texture == nullptr) Fail("CSDL::CreateTexture");
    return texture;
}

void CSDL::SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode) {
    if (SDL_SetTextureScaleMode(texture, mode) != 0) Fail("CSDL::SetTextureScaleMode");
}

void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                         int pitch) {
    if (SDL_UpdateTexture(texture, rect, pixels, pitch) != 0) Fail("CSDL::UpdateTexture");
}

void CSDL::DestroyTexture(SDL_Texture* texture) {
    SDL_DestroyTexture(texture);
}

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                      const SDL_Rect* dst) {
    if (SDL_RenderCopy(renderer, texture, src, dst) != 0) Fail("CSDL::RenderCopy");
}

SDL_version CSDL::GetVersion() {
    SDL_version version;
    SDL_GetVersion(&version);
    return version;
}

void CSDL::SetError(const char* text) {
    // SDL_SetError takes a printf format; through "%s", a percent sign in `text` stays plain text.
    SDL_SetError("%s", text);
}

const char* CSDL::GetHint(const char* name) {
    return SDL_GetHint(name);
}

bool CSDL::SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    return SDL_SetHintWithPriority(name, value, priority) == SDL_TRUE;
}

const char* CSDL::GetCurrentVideoDriver() {
    return SDL_GetCurrentVideoDriver();
}

int CSDL::GetNumVideoDrivers() {
    return SDL_GetNumVideoDrivers();
}

const char* CSDL::GetVideoDriver(int index) {
    return SDL_GetVideoDriver(index);
}

void CSDL::Delay(Uint32 ms) {
    SDL_Delay(ms);
}

void CSDL::PumpEvents() {
    SDL_PumpEvents();
}

int CSDL::PollEvent(SDL_Event* event) {
    return SDL_PollEvent(event);
}

Uint8 CSDL::EventState(Uint32 type, int state) {
    return SDL_EventState(type, state);
}

bool CSDL::HasEvent(Uint32 type) {
    return SDL_HasEvent(type) == SDL_TRUE;
}

void CSDL::AddEventWatch(SDL_EventFilter filter, void* userdata) {
    SDL_AddEventWatch(filter, userdata);
}

void CSDL::DelEventWatch(SDL_EventFilter filter, void* userdata) {
    SDL_DelEventWatch(filter, userdata);
}

void CSDL::Free(void* memory) {
    // Memory from SDL must return through SDL's allocator, which need not be the C library's.
    SDL_free(memory);
}

std::uint64_t CSDL::GetPerformanceCounter() {
    // Only differences mean anything: divided by GetPerformanceFrequency() they are seconds, so
    // 500 counts at 1000 per second are 0.5 s.
    return SDL_GetPerformanceCounter();
}

std::uint64_t CSDL::GetPerformanceFrequency() {
    return SDL_GetPerformanceFrequency();
}
