#include "CInput.h"

#include "CSDL.h"

CInput input;

void CInput::Poll() {
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0) return;
    switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_MOUSEMOTION:
            mouseX = event.motion.x;
            mouseY = event.motion.y;
            break;
        default:
            break;
    }
}

void CInput::Delay(unsigned ms) {
    sdl.Delay(ms);
}
