/*
 * Reads SDL's performance counter at the start and again on demand, then turns the tick difference
 * into milliseconds through the counter's frequency.
 */
#include "CTimer.h"

#include "CSDL.h"

void CTimer::Start() {
    start = sdl.GetPerformanceCounter();
}

float CTimer::ElapsedMs() {
    const std::uint64_t ticks = sdl.GetPerformanceCounter() - start;  // modulo 2^64
    const float coarse = static_cast<float>(ticks);
    const double scaled = static_cast<double>(coarse) * 1000.0;
    const double frequency = static_cast<double>(sdl.GetPerformanceFrequency());
    return static_cast<float>(scaled / frequency);
}
