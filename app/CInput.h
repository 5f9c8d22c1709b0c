#pragma once

#include <SDL.h>

#include <atomic>

// What the frame loop needs to know of SDL's events.
class CInput {
  public:
    int mouseX = 0;  // pointer position at the last motion event, window coordinates
    int mouseY = 0;
    bool quit = false;  // set once SDL's quit request has been taken

    CInput() = default;
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;
    // Stops watching SDL's events, if Poll() started to, so that nothing SDL is pushed
    // later reaches this object.
    ~CInput();

    // Has SDL read what the display sent since the last frame into its queue, behind the
    // events already waiting (what the full queue refuses is lost), then takes at most one
    // pending event: SDL_QUIT sets `quit`, SDL_MOUSEMOTION records the pointer position,
    // anything else is dropped, and what a dropped event owns (a dropped file's name or
    // text, extended editing text) is given back to SDL. An empty queue changes nothing. A
    // quit request that SDL's full queue refused since the last Poll() sets `quit` as well.
    // The first call starts watching SDL's events for that, and the first after SDL was
    // shut down and started again watches anew (SDL forgets its watchers when it shuts
    // down); SDL must be running by then.
    void Poll();
    bool QuitRequested() const { return quit; }
    // Sleeps `ms` milliseconds.
    void Delay(unsigned ms);

  private:
    // SDL's event watcher: notes every quit request pushed, queued or not.
    static int SDLCALL Watch(void* self, SDL_Event* event);

    // Watches the SDL that runs now, unless this object does already.
    void KeepWatching();

    unsigned watchedLife = 0;  // the life of SDL (see CInput.cpp) watched in; 0: none yet
    std::atomic<bool> quitPushed{false};  // written on whichever thread pushed
};

extern CInput input;
