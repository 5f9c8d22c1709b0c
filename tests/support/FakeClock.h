#pragma once

#include <cstdint>
#include <vector>

// Test seam beneath the program: while `active`, SDL_GetPerformanceCounter returns the
// values of `counter` in turn (the last one again once they run out) and
// SDL_GetPerformanceFrequency returns `frequency`; otherwise both are SDL's own.
struct FakeClock {
    bool active = false;
    std::vector<std::uint64_t> counter;
    std::size_t next = 0;
    std::uint64_t frequency = 1;
    int frequencyReads = 0;
};

extern FakeClock fakeClock;
