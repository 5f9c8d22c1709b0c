#include "CSDL.h"

#include <cstdio>
#include <cstdlib>

CSDL sdl;

void CSDL::Fail(const char* where) {
    std::printf("Error in %s : %s\n", where, SDL_GetError());
    std::exit(1);
}

void CSDL::Init(Uint32 flags) {
    if (SDL_Init(flags) != 0) Fail("CSDL::Init");
}

void CSDL::Quit() {
    SDL_Quit();
}

void CSDL::QuitSubSystem(Uint32 flags) {
    SDL_QuitSubSystem(flags);
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) Fail("CSDL::CreateWindow");
    return window;
}

void CSDL::DestroyWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr) Fail("CSDL::CreateRenderer");
    return renderer;
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer) {
    SDL_DestroyRenderer(renderer);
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

const char* CSDL::GetHint(const char* name) {
    return SDL_GetHint(name);
}

bool CSDL::SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    return SDL_SetHintWithPriority(name, value, priority) == SDL_TRUE;
}

int CSDL::GetNumVideoDrivers() {
    return SDL_GetNumVideoDrivers();
}

const char* CSDL::GetVideoDriver(int index) {
    return SDL_GetVideoDriver(index);
}

const char* CSDL::GetCurrentVideoDriver() {
    return SDL_GetCurrentVideoDriver();
}

void CSDL::Delay(Uint32 ms) {
    SDL_Delay(ms);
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
    SDL_free(memory);
}

std::uint64_t CSDL::GetPerformanceCounter() {
    return SDL_GetPerformanceCounter();
}

std::uint64_t CSDL::GetPerformanceFrequency() {
    return SDL_GetPerformanceFrequency();
}
