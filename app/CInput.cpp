#include "CInput.h"

#include "CSDL.h"

CInput input;

CInput::~CInput() {
    StopWatching();
}

void CInput::StartWatching() {
    // Removed first, so that an SDL that still has it never calls it twice.
    sdl.DelEventWatch(Watch, this);
    sdl.AddEventWatch(Watch, this);
    watching = true;
}

void CInput::StopWatching() {
    // Where SDL 2's events have stopped since, it has forgotten the watcher already and
    // removing it does nothing; sdl2-compat still has it.
    if (watching) sdl.DelEventWatch(Watch, this);
    watching = false;
}

int CInput::Watch(void* self, SDL_Event* event) {
    if (event->type == SDL_QUIT) static_cast<CInput*>(self)->quitPushed = true;
    return 0;  // SDL ignores what a watcher returns
}

void CInput::Poll() {
    // SDL_PollEvent reads the display again only once the program has taken every event
    // of its last read, which one event a frame may not do for minutes. Meanwhile the
    // display connection's own queue, outside SDL's cap, takes everything that arrives,
    // and a close request or a signal is not seen. Reading it every frame keeps that queue
    // empty and lets a quit request that SDL's full queue refuses end the run now.
    sdl.PumpEvents();
    SDL_Event event;
    if (sdl.PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_MOUSEMOTION:
                mouseX = event.motion.x;
                mouseY = event.motion.y;
                break;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                sdl.Free(event.drop.file);  // the file's name or the text, SDL's to free
                break;
#if SDL_VERSION_ATLEAST(2, 0, 22)
            case SDL_TEXTEDITING_EXT:  // first in SDL 2.0.22
                sdl.Free(event.editExt.text);
                break;
#endif
            default:
                break;
        }
    }
    // SDL's queue holds 65,535 events and throws away whatever is pushed while it is
    // full. A quit request pushed since the last look that is neither taken nor waiting
    // was thrown away: it ends the run as though it had been taken now. One still
    // waiting keeps its place behind the events ahead of it.
    if (quitPushed.exchange(false) && !quit && !sdl.HasEvent(SDL_QUIT)) quit = true;
}

void CInput::Delay(unsigned ms) {
    sdl.Delay(ms);
}
