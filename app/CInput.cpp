#include "CInput.h"

#include <cstdio>

#include "CSDL.h"

CInput input;

namespace {

// SDL forgets its event watchers when it shuts down, and its hints with them. A hint of
// our own, which no SDL reads, numbers each life of SDL from its start to its shut-down:
// where it is unset, SDL has started afresh since it was last set. Its value is this
// process's counter's address and the number, so that an environment variable of the
// same name, which SDL_GetHint returns where no hint is set, never passes for it.
constexpr const char* kLifeHint = "KELVARINE_SDL_LIFE";
unsigned lives = 0;  // how many lives of SDL this process has numbered

// The number of SDL's present life, given now where it has none yet.
unsigned SdlLife() {
    if (const char* mark = sdl.GetHint(kLifeHint); mark != nullptr) {
        void* counter = nullptr;
        unsigned life = 0;
        if (std::sscanf(mark, "%p:%u", &counter, &life) == 2 && counter == &lives) return life;
    }
    char mark[48];
    std::snprintf(mark, sizeof mark, "%p:%u", static_cast<void*>(&lives), ++lives);
    // Overriding, so that it wins over an environment variable of the same name.
    sdl.SetHintWithPriority(kLifeHint, mark, SDL_HINT_OVERRIDE);
    return lives;
}

}  // namespace

CInput::~CInput() {
    // A watcher of an SDL that has shut down since is forgotten already; removing it is
    // then a no-op.
    if (watchedLife != 0) sdl.DelEventWatch(Watch, this);
}

void CInput::KeepWatching() {
    const unsigned life = SdlLife();
    if (life == watchedLife) return;
    // Removed first, so that an SDL that kept it after all never calls it twice.
    sdl.DelEventWatch(Watch, this);
    sdl.AddEventWatch(Watch, this);
    watchedLife = life;
}

int CInput::Watch(void* self, SDL_Event* event) {
    if (event->type == SDL_QUIT) static_cast<CInput*>(self)->quitPushed = true;
    return 0;  // SDL ignores what a watcher returns
}

void CInput::Poll() {
    KeepWatching();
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
