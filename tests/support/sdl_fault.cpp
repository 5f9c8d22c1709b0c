// Test-only fault injector that sits beneath the program, between it and the real SDL.
// With KELVARINE_FAULT naming one SDL function, that function is called in the real SDL
// with an argument SDL refuses, so the real SDL fails and sets its own error text; the
// text is written to the file KELVARINE_FAULT_LOG names, for the test to compare.
// Every other call, and every call while KELVARINE_FAULT is unset, passes straight through.
//
// Built as a preload library for the real binary, and linked into test programs that
// need the same seam in-process.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Armed(const char* function) {
    const char* target = std::getenv("KELVARINE_FAULT");
    return target != nullptr && std::strcmp(target, function) == 0;
}

void Record() {
    const char* path = std::getenv("KELVARINE_FAULT_LOG");
    if (path == nullptr) return;
    if (std::FILE* log = std::fopen(path, "w")) {
        std::fputs(SDL_GetError(), log);
        std::fclose(log);
    }
}

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#define KELVARINE_REAL(name) static const auto real = Next<decltype(&name)>(#name)

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    KELVARINE_REAL(SDL_CreateWindow);
    if (!Armed("SDL_CreateWindow")) return real(title, x, y, w, h, flags);
    // A window for both OpenGL and Vulkan, which every SDL refuses before it makes one.
    SDL_Window* window = real(title, x, y, w, h, flags | SDL_WINDOW_OPENGL | SDL_WINDOW_VULKAN);
    Record();
    return window;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    KELVARINE_REAL(SDL_CreateRenderer);
    if (!Armed("SDL_CreateRenderer")) return real(window, index, flags);
    SDL_Renderer* renderer = real(nullptr, index, flags);  // a renderer for no window
    Record();
    return renderer;
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    KELVARINE_REAL(SDL_CreateTexture);
    if (!Armed("SDL_CreateTexture")) return real(renderer, format, access, w, h);
    SDL_Texture* texture = real(renderer, format, access, 0, 0);  // a texture of no pixels
    Record();
    return texture;
}

int SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h) {
    KELVARINE_REAL(SDL_RenderSetLogicalSize);
    if (!Armed("SDL_RenderSetLogicalSize")) return real(renderer, w, h);
    const int result = real(nullptr, w, h);
    Record();
    return result;
}

int SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode) {
    KELVARINE_REAL(SDL_SetTextureScaleMode);
    if (!Armed("SDL_SetTextureScaleMode")) return real(texture, mode);
    const int result = real(nullptr, mode);
    Record();
    return result;
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    KELVARINE_REAL(SDL_UpdateTexture);
    if (!Armed("SDL_UpdateTexture")) return real(texture, rect, pixels, pitch);
    const int result = real(nullptr, rect, pixels, pitch);
    Record();
    return result;
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                   const SDL_Rect* dst) {
    KELVARINE_REAL(SDL_RenderCopy);
    if (!Armed("SDL_RenderCopy")) return real(renderer, texture, src, dst);
    const int result = real(renderer, nullptr, src, dst);
    Record();
    return result;
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    KELVARINE_REAL(SDL_SetRenderDrawColor);
    if (!Armed("SDL_SetRenderDrawColor")) return real(renderer, r, g, b, a);
    const int result = real(nullptr, r, g, b, a);
    Record();
    return result;
}

int SDL_RenderClear(SDL_Renderer* renderer) {
    KELVARINE_REAL(SDL_RenderClear);
    if (!Armed("SDL_RenderClear")) return real(renderer);
    const int result = real(nullptr);
    Record();
    return result;
}

}  // extern "C"
