// Files and texts dropped on the real program's window: SDL keeps no memory for any of
// them. (CInput's handling of every event that owns memory is in input_test.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BoardWindow.h"
#include "DragSource.h"
#include "Probed.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SDL's outstanding allocations in the real program, read once they stop changing.
long Settled(const ProbeLive& live) {
    long last = live.SdlBlocks();
    int still = 0;
    const auto deadline = Clock::now() + 10s;
    while (still < 10 && Clock::now() < deadline) {
        std::this_thread::sleep_for(30ms);
        const long now = live.SdlBlocks();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

// Waits until the real program has drawn `count` more frames.
bool WaitFrames(const ProbeLive& live, long count) {
    const long until = live.Presents() + count;
    const auto deadline = Clock::now() + 10s;
    while (live.Presents() < until && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return live.Presents() >= until;
}

// Whether the program is still running.
bool Running(ChildProcess& process) {
    return !process.Wait(std::chrono::milliseconds(0)).has_value();
}

// The real program under a drag source of the test's own. The window takes no drop: it
// does not offer itself as a drop target, so a file manager's drag over it is not accepted
// and nothing is sent to it, not even when the source's window is gone by the time an
// answer would be due (SDL's answer to a window that is gone would end the program with
// Xlib's BadWindow). SDL keeps no memory for any drop, also not for a source that sends its
// drop regardless (SDL 2 still answers that one and reads its data, but queues nothing),
// and the program runs on unharmed.
TEST(Drop, NotAcceptedAndNothingKept) {
    const struct {
        const char* name;
        DragSource::Play play;
        bool refused;  // whether the drop must be refused, not only come to nothing
    } plays[] = {
        {"as a file manager plays it", DragSource::Play::AsFileManager, true},
        {"the source's window gone before an answer", DragSource::Play::Vanishing, true},
        {"sent regardless of the window's offer", DragSource::Play::Regardless, false},
    };
    const struct {
        const char* type;
        std::vector<std::string> items;
        int drops;
    } drops[] = {
        {"text/uri-list", {"file:///tmp/kelvarine-a.txt", "file:///tmp/b%20c.png"}, 10},
        {"text/plain", {"first line", "second line", "third"}, 4},
    };
    XConnection x{std::getenv("DISPLAY")};
    ASSERT_TRUE(x);
    for (const auto& p : plays) {
        SCOPED_TRACE(p.name);
        ProbedProgram program;
        ASSERT_TRUE(program.Start());
        const BoardWindow shown = WaitForBoardWindow(x.Get(), 20s);
        const Window window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
        DragSource source(x.Get());
        // SDL keeps the blocks of its queue's longest fill for reuse: a few frames first.
        ASSERT_TRUE(WaitFrames(program.live, 20));
        const long before = Settled(program.live);
        for (const auto& d : drops) {
            SCOPED_TRACE(d.type);
            for (int i = 0; i < d.drops; ++i) {
                const DropOutcome outcome =
                    source.Drop(window, d.type, d.items, 40 + i * 40, 200, 3s, p.play);
                EXPECT_FALSE(outcome.aware) << "the window offers itself as a drop target";
                if (p.refused) {
                    EXPECT_FALSE(outcome.Accepted()) << "drop " << i << ": " << outcome.Describe();
                }
                ASSERT_TRUE(WaitFrames(program.live, static_cast<long>(d.items.size()) + 10))
                    << "no frames after drop " << i;
            }
        }
        const long after = Settled(program.live);
        EXPECT_EQ(after - before, 0) << "blocks SDL still holds after the drops";
        ASSERT_TRUE(Running(program.process)) << program.Ended(0s).Describe();
        EXPECT_TRUE(ShowsBoard(Capture(x.Get(), window)));
        RequestClose(x.Get(), window);
        const ChildResult run = program.Ended(20s);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
