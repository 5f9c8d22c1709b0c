#pragma once

#include <SDL.h>

#include <atomic>

// What the frame loop needs to know of SDL's events.
class CInput {
  public:
    // Pointer position at the last motion event, in the picture's pixels: SDL reports
    // motion in the renderer's logical size, which is the window's own size but not its
    // pixels where the window has been given another size.
    int mouseX = 0;
    int mouseY = 0;
    bool quit = false;  // set once SDL's quit request has been taken

    CInput() = default;
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;
    // Stops watching, as StopWatching() does.
    ~CInput();

    // Watches every event pushed from now on for a quit request that SDL's full queue
    // refuses (see Poll). SDL's events must be running, and SDL 2 forgets what it watched
    // for whenever they stop (sdl2-compat does not), so call it again after every start.
    // Calling it again while watching changes nothing.
    void StartWatching();
    // Stops watching: nothing SDL pushes from now on reaches this object.
    void StopWatching();

    // Takes at most one pending event, queued behind everything the display sent since
    // the last call: SDL_QUIT sets `quit`, SDL_MOUSEMOTION sets the pointer position, any
    // other is dropped and what it owns (a dropped file's name or text, extended editing
    // text) given back to SDL. An empty queue changes nothing. While watching, a quit
    // request that SDL's full queue refused since the last call sets `quit` as well.
    void Poll();
    bool QuitRequested() const { return quit; }
    // Sleeps `ms` milliseconds.
    void Delay(unsigned ms);

  private:
    // SDL's event watcher: notes every quit request pushed, queued or not.
    static int SDLCALL Watch(void* self, SDL_Event* event);

    bool watching = false;                // between StartWatching() and StopWatching()
    std::atomic<bool> quitPushed{false};  // written on whichever thread pushed
};

extern CInput input;
