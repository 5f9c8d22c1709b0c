#pragma once

#include <SDL.h>

#include <cstdint>

// The one gateway between the program and SDL. Every method forwards to the SDL
// function of the same name. The checked ones never return a failure to the caller:
// when SDL reports one they print "Error in CSDL::<Method> : <SDL's error text>" on
// standard output and end the process with status 1, releasing nothing.
class CSDL {
  public:
    // SDL_Init. Checked: fails when SDL returns non-zero. On an SDL older than 2.0.18, whose
    // KMSDRM driver prints on standard output meanwhile, that is discarded, so that the
    // program's standard output holds only its own line.
    void Init(Uint32 flags);
    // SDL_Quit.
    void Quit();

    // SDL_CreateWindow. Checked: never returns null.
    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    // SDL_DestroyWindow.
    void DestroyWindow(SDL_Window* window);
    // SDL_SetWindowMinimumSize: the smallest size the window may be given; on Wayland a
    // bound the compositor is told (SDL 2.0.14's Wayland driver tells it nothing).
    void SetWindowMinimumSize(SDL_Window* window, int w, int h);
    // SDL_SetWindowMaximumSize: the largest size, as the minimum above. A window whose two
    // bounds are its size is one a tiling compositor floats and none offers to maximise.
    void SetWindowMaximumSize(SDL_Window* window, int w, int h);

    // SDL_GL_SetAttribute: what SDL asks of the OpenGL drawable of a window made from now on
    // (also of one that a renderer re-creates for OpenGL); true when SDL took it. It fails
    // only before video starts, for an attribute that SDL does not know, or in an SDL built
    // without OpenGL.
    bool GL_SetAttribute(SDL_GLattr attr, int value);

    // SDL_CreateRenderer. Checked: never returns null.
    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    // SDL_DestroyRenderer.
    void DestroyRenderer(SDL_Renderer* renderer);
    // SDL_RenderSetLogicalSize: from now on the renderer draws in a w x h space that SDL
    // scales by one factor in both directions onto the middle of the window's drawable,
    // whatever its size, leaving the rest outside (SDL's viewport). Checked.
    void RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h);

    // SDL_SetRenderDrawColor. Checked.
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    // SDL_RenderClear. Checked.
    void RenderClear(SDL_Renderer* renderer);
    // SDL_RenderPresent.
    void RenderPresent(SDL_Renderer* renderer);

    // SDL_CreateTexture. Checked: never returns null.
    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    // SDL_SetTextureScaleMode: how the texture is sampled when SDL draws it at another
    // size (nearest, linear or best), whatever SDL_HINT_RENDER_SCALE_QUALITY said when it
    // was made. Checked.
    void SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode);
    // SDL_UpdateTexture; a null rect means the whole texture, pitch is in bytes. Checked.
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    // SDL_DestroyTexture.
    void DestroyTexture(SDL_Texture* texture);
    // SDL_RenderCopy; null rectangles mean the whole texture / the whole target. Checked.
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                    const SDL_Rect* dst);

    // SDL_GetVersion: the version of the SDL library running, which may be newer than the
    // headers the program was built with.
    SDL_version GetVersion();
    // SDL_SetError: makes `text` SDL's error text, as SDL_GetError() and Fail() read it.
    void SetError(const char* text);

    // SDL_GetHint: the hint's value (its environment variable first), null when unset. On
    // an SDL that has no such hint, the environment variable of that name.
    const char* GetHint(const char* name);
    // SDL_SetHintWithPriority: sets the hint unless one of a higher priority is set, or
    // its environment variable is and `priority` is below SDL_HINT_OVERRIDE; whether it
    // was set. SDL reads most hints when the part they concern starts.
    bool SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority);
    // SDL_GetCurrentVideoDriver: the name of the video driver SDL started, null when video
    // is not started.
    const char* GetCurrentVideoDriver();
    // SDL_GetNumVideoDrivers: how many video drivers this SDL has, whether or not they can
    // start; SDL tries them in their order (0 first) when none is named.
    int GetNumVideoDrivers();
    // SDL_GetVideoDriver: the name of driver `index` in that order, null out of range.
    const char* GetVideoDriver(int index);

    // SDL_Delay.
    void Delay(Uint32 ms);
    // SDL_PumpEvents: reads what the display and the system have sent since the last read
    // into SDL's event queue, behind the events waiting there; what the full queue refuses
    // is lost (event watchers still see it).
    void PumpEvents();
    // SDL_PollEvent: non-zero when an event was taken into *event, 0 when the queue was empty.
    int PollEvent(SDL_Event* event);
    // SDL_EventState: with SDL_ENABLE or SDL_DISABLE, whether events of `type` are queued
    // from now on (SDL_QUERY only asks); the state before the call. Turning the drop events
    // off also withdraws the windows' offer to take drops.
    Uint8 EventState(Uint32 type, int state);
    // SDL_HasEvent: true when an event of `type` waits in the queue.
    bool HasEvent(Uint32 type);
    // SDL_AddEventWatch: SDL calls `filter(userdata, event)` for every event pushed, on the
    // pushing thread, before the event is queued, whether or not the queue has room for it.
    // SDL 2 forgets its watchers when its events stop (SDL_Quit, or the events subsystem
    // shut down, as shutting video down does when video started it); sdl2-compat keeps
    // its own list of them, which SDL_Quit leaves as it is.
    void AddEventWatch(SDL_EventFilter filter, void* userdata);
    // SDL_DelEventWatch: removes a watcher added with the same filter and userdata.
    void DelEventWatch(SDL_EventFilter filter, void* userdata);
    // SDL_free: gives back memory that SDL allocated for the caller (null does nothing).
    void Free(void* memory);

    // SDL_GetPerformanceCounter.
    std::uint64_t GetPerformanceCounter();
    // SDL_GetPerformanceFrequency: counts per second.
    std::uint64_t GetPerformanceFrequency();

    // Prints "Error in <where> : <SDL_GetError()>" and a line end on standard output,
    // then exit(1).
    [[noreturn]] void Fail(const char* where);
};

extern CSDL sdl;
