#pragma once

// What the frame loop needs to know of SDL's events.
class CInput {
  public:
    int mouseX = 0;  // pointer position at the last motion event, window coordinates
    int mouseY = 0;
    bool quit = false;  // set once SDL's quit request has been taken

    // Takes at most one pending event: SDL_QUIT sets `quit`, SDL_MOUSEMOTION records
    // the pointer position, anything else is dropped. An empty queue changes nothing.
    void Poll();
    bool QuitRequested() const { return quit; }
    // Sleeps `ms` milliseconds.
    void Delay(unsigned ms);
};

extern CInput input;
