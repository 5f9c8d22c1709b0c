#pragma once

// Counts that the SDL probe (sdl_probe.cpp) keeps up to date while the program runs, in a
// file that the probe and the test both map: the test reads them at any moment, and they
// stay readable after the program has ended.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

struct ProbeLiveCounts {
    long presents;   // SDL_RenderPresent calls so far
    long sdlBlocks;  // blocks SDL has allocated and not yet freed
};

inline constexpr std::size_t kProbeLiveSize = 4096;

// Test side: a fresh file of zeros for the probe, named to it by KELVARINE_PROBE_LIVE.
class ProbeLive {
  public:
    ProbeLive() {
        char name[] = "/tmp/kelvarine-live-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        path = name;
        if (ftruncate(fd, kProbeLiveSize) == 0) {
            void* map = mmap(nullptr, kProbeLiveSize, PROT_READ, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) counts = static_cast<ProbeLiveCounts*>(map);
        }
        close(fd);
    }
    ProbeLive(const ProbeLive&) = delete;
    ProbeLive& operator=(const ProbeLive&) = delete;
    ~ProbeLive() {
        if (counts != nullptr) munmap(counts, kProbeLiveSize);
        if (!path.empty()) std::remove(path.c_str());
    }

    explicit operator bool() const { return counts != nullptr; }
    // "KELVARINE_PROBE_LIVE=<file>", for the program's environment.
    std::string Variable() const { return "KELVARINE_PROBE_LIVE=" + path; }
    long Presents() const { return Read(counts->presents); }
    long SdlBlocks() const { return Read(counts->sdlBlocks); }

  private:
    static long Read(long& word) { return std::atomic_ref<long>(word).load(); }

    std::string path;
    ProbeLiveCounts* counts = nullptr;
};
