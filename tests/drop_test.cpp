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

// The real program under a drag source of the test's own: drop after drop, SDL keeps no
// memory for any of them.
TEST(DropOnTheWindow, NothingIsKept) {
    const struct {
        const char* name;
        const char* type;
        std::vector<std::string> items;
        int drops;
    } cases[] = {
        {"files", "text/uri-list", {"file:///tmp/kelvarine-a.txt", "file:///tmp/b%20c.png"}, 10},
        {"text", "text/plain", {"first line", "second line", "third"}, 4},
    };
    XConnection x{std::getenv("DISPLAY")};
    ASSERT_TRUE(x);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbedProgram program;
        ASSERT_TRUE(program.Start());
        const BoardWindow shown = WaitForBoardWindow(x.Get(), 20s);
        const Window window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
        DragSource source(x.Get());
        // SDL keeps the blocks of its queue's longest fill for reuse: a few drops in a row
        // first fill it further than the measured ones will, each of which is taken, one
        // event per frame, before the next.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(source.Drop(window, c.type, c.items, 240, 240, 10s)) << "warm-up " << i;
        const long before = Settled(program.live);
        for (int i = 0; i < c.drops; ++i) {
            ASSERT_TRUE(source.Drop(window, c.type, c.items, 40 + i * 40, 200, 10s)) << i;
            ASSERT_TRUE(WaitFrames(program.live, static_cast<long>(c.items.size()) + 10));
        }
        const long after = Settled(program.live);
        EXPECT_EQ(after - before, 0)
            << "blocks SDL still holds after " << c.drops << " drops of " << c.items.size();
        RequestClose(x.Get(), window);
        const ChildResult run = program.Ended(20s);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
