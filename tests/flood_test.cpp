// The real program under input that comes faster than its frames: the backlog stays within
// SDL's event queue, and a close or a signal behind it is not stranded.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Launch.h"
#include "PointerFlood.h"
#include "Preload.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SDL's queue holds 65,535 events. Each is a block of its own, an SDL_Event (56 bytes) with
// room for a window-system message (200 bytes on X11) and two links: 272 bytes, a 288-byte
// chunk of glibc's heap. SDL keeps the blocks for reuse, so a queue that was full once
// holds 65,535 x 288 bytes = 18.9 MB for the rest of the run.
constexpr long kQueueEvents = 65535;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's heap gives each 272-byte block a 64-byte redzone and a shadow of an
// eighth: about 434 bytes, 27.1 MB for the full queue. It also holds freed memory back
// (256 MB by default) before it is used again, which shows as growth that no flood made, so
// the program runs without that quarantine here.
constexpr long kQueueEntryBytes = 434;
const char* const kAsanMemoryOptions = ":quarantine_size_mb=0";
#else
constexpr long kQueueEntryBytes = 288;
const char* const kAsanMemoryOptions = "";
#endif
constexpr long kFullQueueKb = kQueueEvents * kQueueEntryBytes / 1024;
// What a flood may add to the program's resident memory: the full queue and 12 MB for the
// heap's own growth and what the display connection holds between two frames.
constexpr long kFloodGrowthKb = kFullQueueKb + 12 * 1024;
// How long the program may take to end after a close or a signal that SDL's full queue
// refuses: at once, it takes one frame; this is for a loaded machine and the sanitizers.
constexpr auto kRefusedQuitBound = 10s;

std::chrono::milliseconds Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

// The process's resident memory in kB (VmRSS); 0 when it cannot be read.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

// Pointer motion at a steady rate over the program's window, on a connection of its own,
// from a thread of its own; stopped and joined with the object.
class SustainedFlood {
  public:
    SustainedFlood(Window window, long count, int perSecond)
        : thread([this, window, count, perSecond] {
              MovePointerAtRate(x.Get(), window, count, perSecond, &stop);
              done = true;
          }) {}
    ~SustainedFlood() {
        stop = true;
        thread.join();
    }
    bool Done() const { return done; }

  private:
    XConnection x{std::getenv("DISPLAY")};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

class FloodTest : public LaunchTest {
  protected:
    // Waits up to 20 s until the program has drawn `frames` frames.
    void WaitForFrames(long frames) {
        const auto deadline = Clock::now() + 20s;
        while (program->live.Presents() < frames && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(program->live.Presents(), frames);
    }
    void Stop() {
        program->process.Signal(SIGSTOP);
        ASSERT_TRUE(WaitStopped(program->process.Pid()));
    }
    // Waits until SDL has allocated `blocks` more than `before`, or `limit` has passed.
    bool WaitForSdlBlocks(long before, long blocks, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (program->live.SdlBlocks() - before < blocks && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return program->live.SdlBlocks() - before >= blocks;
    }
    void ExpectEndsCleanlyWithin(std::chrono::milliseconds bound, const char* what) {
        const auto start = Clock::now();
        const ChildResult run = Ended(bound);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
        std::printf("%s: ended %lld ms later\n", what,
                    static_cast<long long>(Ms(Clock::now() - start).count()));
    }
};

// 200,000 moves at 5,000 a second outrun the frames (at most one a millisecond, one event
// each) for 40 s: SDL's queue fills and refuses the rest, and nothing else piles up.
TEST_F(FloodTest, SustainedPointerMotionStaysWithinSdlsQueue) {
    std::vector<std::string> env;
    for (const std::string& entry : PreloadEnvironment(KELVARINE_PROBE_LIB))
        if (entry.starts_with("ASAN_OPTIONS=")) env.push_back(entry + kAsanMemoryOptions);
    ASSERT_NO_FATAL_FAILURE(Launch(env));
    ASSERT_NO_FATAL_FAILURE(WaitForFrames(300));
    const pid_t pid = program->process.Pid();
    const long before = ResidentKb(pid);
    ASSERT_GT(before, 0);
    long peak = before;
    {
        SustainedFlood flood(window, 200000, 5000);
        // A program that has ended has no resident memory to read.
        for (long now = before; !flood.Done() && now > 0; now = ResidentKb(pid)) {
            peak = std::max(peak, now);
            std::this_thread::sleep_for(100ms);
        }
    }
    // What the server had still to deliver when the last move was sent.
    for (int i = 0; i < 10; ++i) {
        peak = std::max(peak, ResidentKb(pid));
        std::this_thread::sleep_for(100ms);
    }
    std::printf("resident %ld kB before, at most %ld kB during the flood: +%ld kB (bound %ld)\n",
                before, peak, peak - before, kFloodGrowthKb);
    EXPECT_LE(peak - before, kFloodGrowthKb);
    // Still at work on the queue's backlog, one event a frame, a close request now would
    // wait its turn for minutes: the run is ended with the test.
    EXPECT_GT(ResidentKb(pid), 0) << "the program ended during the flood";
}

// A backlog being taken one event a frame, then more than SDL's queue holds and a close
// request: the queue refuses the close, which therefore ends the program at once.
TEST_F(FloodTest, ACloseBehindMoreThanTheQueueHoldsEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Stop());
    MovePointerTimes(x.Get(), window, 10000);
    program->process.Signal(SIGCONT);
    std::this_thread::sleep_for(2s);
    ASSERT_NO_FATAL_FAILURE(Stop());
    MovePointerTimes(x.Get(), window, 100000);
    RequestClose(x.Get(), window);
    XSync(x.Get(), False);
    program->process.Signal(SIGCONT);
    ExpectEndsCleanlyWithin(Ms(kRefusedQuitBound), "close behind 100,000 moves");
}

// SIGTERM while the flood keeps SDL's queue full: SDL turns it into a quit request, which
// the full queue refuses, and the program ends at once. The signal is sent while the
// program is stopped, the flood going on, so that the frame that sees it reads new moves
// first and the queue is full then, not short of the few events taken since the last read.
TEST_F(FloodTest, SigtermWhileTheQueueIsFullEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const long blocks = program->live.SdlBlocks();
    // A head start that the queue holds, and a flood that outruns the frames on top of it.
    ASSERT_NO_FATAL_FAILURE(Stop());
    MovePointerTimes(x.Get(), window, 60000);
    program->process.Signal(SIGCONT);
    SustainedFlood flood(window, 5000L * 60, 5000);
    EXPECT_TRUE(WaitForSdlBlocks(blocks, kQueueEvents - 500, 20s))
        << "SDL's queue did not fill: " << program->live.SdlBlocks() - blocks
        << " blocks more than before the flood";
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(Stop());
    std::this_thread::sleep_for(100ms);
    program->process.Signal(SIGTERM);
    program->process.Signal(SIGCONT);
    ExpectEndsCleanlyWithin(Ms(kRefusedQuitBound), "SIGTERM with the queue full");
}

}  // namespace
