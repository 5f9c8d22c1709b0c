// Test-only observer that sits beneath the program, between it and the real SDL, and
// reports what the program asked of SDL. Preloaded into the real binary; every call
// passes straight through to SDL.
//
//   KELVARINE_PROBE_LOG     when the process ends, this file gets one "name value" line
//                           per count: presents, uploads, delays, delays_of_1ms,
//                           textures_destroyed, renderers_destroyed, windows_destroyed,
//                           and destroy_errors, the destroy calls after which SDL
//                           reported an error (a handle it no longer knew, say); then
//                           minimum_width, minimum_height, maximum_width and
//                           maximum_height, the size bounds last set on the window the
//                           program created (-1 where none was set)
//   KELVARINE_PROBE_UPLOAD  the pixels of the first SDL_UpdateTexture, row by row as
//                           32-bit words in memory order (width x height, no padding)
//   KELVARINE_PROBE_DRIVER  when the program creates a window, this file gets the name of
//                           the video driver SDL started (SDL_GetCurrentVideoDriver)
//   KELVARINE_PROBE_LIVE    a file of at least a page (ProbeLive.h makes one) in which the
//                           counts of ProbeLiveCounts are kept up to date while the
//                           program runs; SDL's allocator is then routed through counters
//                           (SDL_SetMemoryFunctions) before SDL allocates anything
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ProbeLive.h"

namespace {

std::atomic<long> presents{0};
std::atomic<long> uploads{0};
std::atomic<long> delays{0};
std::atomic<long> delaysOf1ms{0};
std::atomic<long> texturesDestroyed{0};
std::atomic<long> renderersDestroyed{0};
std::atomic<long> windowsDestroyed{0};
std::atomic<long> destroyErrors{0};
std::atomic<SDL_Window*> created{nullptr};
std::atomic<long> minimumWidth{-1}, minimumHeight{-1}, maximumWidth{-1}, maximumHeight{-1};

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void WriteCounts() {
    const char* path = std::getenv("KELVARINE_PROBE_LOG");
    if (path == nullptr) return;
    if (std::FILE* log = std::fopen(path, "w")) {
        std::fprintf(log,
                     "presents %ld\nuploads %ld\ndelays %ld\ndelays_of_1ms %ld\n"
                     "textures_destroyed %ld\nrenderers_destroyed %ld\nwindows_destroyed %ld\n"
                     "destroy_errors %ld\nminimum_width %ld\nminimum_height %ld\n"
                     "maximum_width %ld\nmaximum_height %ld\n",
                     presents.load(), uploads.load(), delays.load(), delaysOf1ms.load(),
                     texturesDestroyed.load(), renderersDestroyed.load(), windowsDestroyed.load(),
                     destroyErrors.load(), minimumWidth.load(), minimumHeight.load(),
                     maximumWidth.load(), maximumHeight.load());
        std::fclose(log);
    }
}

// Counts are written however the process ends through exit() or main's return.
struct Reporter {
    ~Reporter() { WriteCounts(); }
} reporter;

ProbeLiveCounts* live = nullptr;

void Add(long ProbeLiveCounts::*field, long change) {
    if (live != nullptr) std::atomic_ref<long>(live->*field).fetch_add(change);
}

SDL_malloc_func sdlMalloc = nullptr;
SDL_calloc_func sdlCalloc = nullptr;
SDL_realloc_func sdlRealloc = nullptr;
SDL_free_func sdlFree = nullptr;

void* SDLCALL CountedMalloc(size_t size) {
    void* block = sdlMalloc(size);
    if (block != nullptr) Add(&ProbeLiveCounts::sdlBlocks, 1);
    return block;
}

void* SDLCALL CountedCalloc(size_t count, size_t size) {
    void* block = sdlCalloc(count, size);
    if (block != nullptr) Add(&ProbeLiveCounts::sdlBlocks, 1);
    return block;
}

void* SDLCALL CountedRealloc(void* block, size_t size) {
    void* moved = sdlRealloc(block, size);
    if (block == nullptr && moved != nullptr) Add(&ProbeLiveCounts::sdlBlocks, 1);
    if (block != nullptr && moved == nullptr && size == 0) Add(&ProbeLiveCounts::sdlBlocks, -1);
    return moved;
}

void SDLCALL CountedFree(void* block) {
    if (block == nullptr) return;
    sdlFree(block);
    Add(&ProbeLiveCounts::sdlBlocks, -1);
}

// Runs when the preload is loaded, after SDL's own library and before the program's code.
struct LiveCounts {
    LiveCounts() {
        const char* path = std::getenv("KELVARINE_PROBE_LIVE");
        if (path == nullptr) return;
        const int fd = open(path, O_RDWR);
        if (fd < 0) return;
        void* map = mmap(nullptr, kProbeLiveSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return;
        live = static_cast<ProbeLiveCounts*>(map);
        SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
        SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree);
    }
} liveCounts;

void SaveUpload(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    const char* path = std::getenv("KELVARINE_PROBE_UPLOAD");
    if (path == nullptr || pixels == nullptr) return;
    int width = 0;
    int height = 0;
    if (rect != nullptr) {
        width = rect->w;
        height = rect->h;
    } else if (SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0) {
        return;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    const auto* row = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y, row += pitch)
        std::fwrite(row, 4, static_cast<std::size_t>(width), file);
    std::fclose(file);
}

// Calls `destroy(handle)` and counts it in `count`, and in destroyErrors when SDL reported
// an error in it: SDL's destroy functions return nothing, and refuse a handle they do not
// know (one destroyed already, as a renderer destroys its textures) only by setting the
// error text.
template <class Handle>
void Destroy(void (*destroy)(Handle*), Handle* handle, std::atomic<long>& count) {
    ++count;
    SDL_ClearError();
    destroy(handle);
    if (*SDL_GetError() != '\0') ++destroyErrors;
}

// A size bound set on the program's window, into `width` and `height`.
void NoteBounds(SDL_Window* window, int w, int h, std::atomic<long>& width,
                std::atomic<long>& height) {
    if (window == nullptr || window != created) return;
    width = w;
    height = h;
}

}  // namespace

#define KELVARINE_REAL(name) static const auto real = Next<decltype(&name)>(#name)

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    KELVARINE_REAL(SDL_CreateWindow);
    SDL_Window* window = real(title, x, y, w, h, flags);
    created = window;
    const char* path = std::getenv("KELVARINE_PROBE_DRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (path != nullptr && driver != nullptr) {
        if (std::FILE* file = std::fopen(path, "w")) {
            std::fputs(driver, file);
            std::fclose(file);
        }
    }
    return window;
}

void SDL_SetWindowMinimumSize(SDL_Window* window, int w, int h) {
    KELVARINE_REAL(SDL_SetWindowMinimumSize);
    NoteBounds(window, w, h, minimumWidth, minimumHeight);
    real(window, w, h);
}

void SDL_SetWindowMaximumSize(SDL_Window* window, int w, int h) {
    KELVARINE_REAL(SDL_SetWindowMaximumSize);
    NoteBounds(window, w, h, maximumWidth, maximumHeight);
    real(window, w, h);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    KELVARINE_REAL(SDL_RenderPresent);
    ++presents;
    Add(&ProbeLiveCounts::presents, 1);
    real(renderer);
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    KELVARINE_REAL(SDL_UpdateTexture);
    if (uploads++ == 0) SaveUpload(texture, rect, pixels, pitch);
    return real(texture, rect, pixels, pitch);
}

void SDL_DestroyTexture(SDL_Texture* texture) {
    KELVARINE_REAL(SDL_DestroyTexture);
    Destroy(real, texture, texturesDestroyed);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) {
    KELVARINE_REAL(SDL_DestroyRenderer);
    Destroy(real, renderer, renderersDestroyed);
}

void SDL_DestroyWindow(SDL_Window* window) {
    KELVARINE_REAL(SDL_DestroyWindow);
    Destroy(real, window, windowsDestroyed);
}

void SDL_Delay(Uint32 ms) {
    KELVARINE_REAL(SDL_Delay);
    ++delays;
    if (ms == 1) ++delaysOf1ms;
    real(ms);
}

}  // extern "C"
