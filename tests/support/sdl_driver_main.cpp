// A plain SDL program, for comparison with the real binary: starts SDL's video as any SDL
// program does, told nothing, and prints the name of the video driver SDL took (or SDL's
// error, with status 1).
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("%s\n", SDL_GetCurrentVideoDriver());
    SDL_Quit();
    return 0;
}
