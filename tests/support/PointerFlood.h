#pragma once

// Floods of pointer motion made through XTest, as a real mouse makes them, and the stopped
// program they pile up against. Link with X11::Xtst.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// Waits until the process is stopped by a signal (state T in /proc).
inline bool WaitStopped(pid_t pid) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Moves the pointer `count` times, `perBatch` moves at a time with `pause()` called after
// each batch, between two points inside `window` so that every move is a move; returns once
// the server has made them all, or early when `stop` is set.
template <class Pause>
void MovePointerInBatches(::Display* display, Window window, long count, int perBatch,
                          Pause&& pause, const std::atomic<bool>* stop = nullptr) {
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    const int screen = DefaultScreen(display);
    for (long i = 0; i < count; ++i) {
        XTestFakeMotionEvent(display, screen, left + 100 + static_cast<int>(i % 2) * 200, top + 240,
                             CurrentTime);
        if (i % perBatch == perBatch - 1) {
            XFlush(display);
            if (stop != nullptr && stop->load()) break;
            pause();
        }
    }
    XSync(display, False);
}

// `count` moves as fast as the server takes them.
inline void MovePointerTimes(::Display* display, Window window, long count) {
    MovePointerInBatches(display, window, count, 1000, [] {});
}

// `count` moves at `perSecond`, sent every 10 ms; one that falls behind catches up.
inline void MovePointerAtRate(::Display* display, Window window, long count, int perSecond,
                              const std::atomic<bool>* stop = nullptr) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::milliseconds(10);
    const int perBatch = perSecond / 100;
    auto next = Clock::now();
    MovePointerInBatches(
        display, window, count, perBatch,
        [&] {
            next += kTick;
            std::this_thread::sleep_until(next);
        },
        stop);
}
