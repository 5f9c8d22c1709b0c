#pragma once

#include <cstdint>

// Stopwatch on SDL's high-resolution performance counter, read through `sdl`.
class CTimer {
  public:
    // Builds a stopped timer: start is 0 until the first Start().
    CTimer() = default;

    // Records the counter now.
    void Start();
    // Milliseconds since the last Start(), as a float; does not restart the timer.
    // The tick difference keeps 24 significant bits (it passes through a float), so
    // differences above 2^24 ticks are rounded.
    float ElapsedMs();

  private:
    std::uint64_t start = 0;
};
