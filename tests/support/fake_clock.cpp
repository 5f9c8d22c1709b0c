// Defined in the test program itself, these take the place of SDL's counter functions
// for every caller in it; SDL's own are reached through RTLD_NEXT.
#include <SDL.h>
#include <dlfcn.h>

#include "FakeClock.h"

FakeClock fakeClock;

extern "C" {

Uint64 SDL_GetPerformanceCounter(void) {
    static const auto real =
        reinterpret_cast<Uint64 (*)()>(dlsym(RTLD_NEXT, "SDL_GetPerformanceCounter"));
    if (!fakeClock.active) return real();
    const std::uint64_t value = fakeClock.counter.at(fakeClock.next);
    if (fakeClock.next + 1 < fakeClock.counter.size()) ++fakeClock.next;
    return value;
}

Uint64 SDL_GetPerformanceFrequency(void) {
    static const auto real =
        reinterpret_cast<Uint64 (*)()>(dlsym(RTLD_NEXT, "SDL_GetPerformanceFrequency"));
    if (!fakeClock.active) return real();
    ++fakeClock.frequencyReads;
    return fakeClock.frequency;
}

}  // extern "C"
