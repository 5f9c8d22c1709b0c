#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BoardWindow.h"
#include "Child.h"
#include "ChildWait.h"
#include "Picture.h"
#include "Preload.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a close request may take to end the program when a burst of pointer motion
// is ahead of it in the queue: one event is taken per frame of a few milliseconds.
constexpr auto kBurstCloseBound = 20s;
constexpr int kBurstMoves = 400;

// The real program on the test's own virtual display, looked at from outside.
class WindowTest : public testing::Test {
  protected:
    ChildProcess program;
    XConnection x{std::getenv("DISPLAY")};
    Window window = 0;

    void Launch(const std::vector<std::string>& argv = {KELVARINE_BIN},
                const std::vector<std::string>& env = {}) {
        ASSERT_TRUE(x) << "no X display";
        ASSERT_TRUE(program.Start(argv, env));
        const BoardWindow shown = WaitForBoardWindow(x.Get(), 20s);
        window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
    }
};

TEST_F(WindowTest, OneWindowTitledKelvarineOf480By480) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(IsTheOnlyKelvarineWindow(x.Get(), window));
    RequestClose(x.Get(), window);
    WaitForEnd(program, 20s);
}

TEST_F(WindowTest, CaptureIsTheBoardToThePixel) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Launch() waited for the board; later frames must show it just the same.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window)));
    }
    RequestClose(x.Get(), window);
    WaitForEnd(program, 20s);
}

TEST_F(WindowTest, PointerMotionChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (int i = 0; i < 200; ++i) {
        MovePointer(x.Get(), window, (i * 37) % 480, (i * 53) % 480);
        std::this_thread::sleep_for(1ms);
        if (i % 40 == 0) {
            ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window))) << "move " << i;
        }
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ShowsBoard(Capture(x.Get(), window)));
    RequestClose(x.Get(), window);
    const ChildResult run = WaitForEnd(program, 20s);
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
}

TEST_F(WindowTest, CloseRequestEndsWithStatusZeroAndNoOutput) {
    // Arguments are accepted and ignored.
    ASSERT_NO_FATAL_FAILURE(Launch({KELVARINE_BIN, "--help", "board.txt"}));
    RequestClose(x.Get(), window);
    const ChildResult run = WaitForEnd(program, 20s);
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 0) << run.Describe();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FindWindows(x.Get(), "Kelvarine").empty());
}

TEST_F(WindowTest, TerminationSignalsEndLikeAClose) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_NO_FATAL_FAILURE(Launch());
        program.Signal(sig);
        const ChildResult run = WaitForEnd(program, 20s);
        EXPECT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(run.code, 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

// What the program asked of SDL, seen by the probe beneath the real binary: every frame
// uploads, presents and then sleeps 1 ms, and the first upload is already the whole
// board on opaque black, so the board is drawn before it is presented and the gaps were
// cleared to black with full alpha (a capture of the window cannot see alpha).
TEST_F(WindowTest, EveryFrameAsSdlSeesIt) {
    const ProbeReport probe;
    ASSERT_NO_FATAL_FAILURE(Launch({KELVARINE_BIN}, probe.Environment()));
    RequestClose(x.Get(), window);
    const ChildResult run = WaitForEnd(program, 20s);
    ASSERT_TRUE(run.exited && run.code == 0) << run.Describe();

    std::map<std::string, long> counts = probe.Counts();
    ASSERT_GT(counts["presents"], 0) << "no report from the probe";
    EXPECT_EQ(counts["uploads"], counts["presents"]);
    EXPECT_EQ(counts["delays"], counts["presents"]) << "one sleep per frame";
    EXPECT_EQ(counts["delays_of_1ms"], counts["presents"]) << "every sleep is 1 ms";

    const std::vector<std::uint32_t> first = probe.FirstUpload();
    ASSERT_EQ(first.size(), 480u * 480u);
    EXPECT_TRUE(EveryPixel(
        480, 480, [&](int px, int py) { return first[static_cast<std::size_t>(px + py * 480)]; },
        [](int px, int py) { return BoardPixel(px, py, [](int, int) { return 0xFF464646u; }); }));
}

TEST_F(WindowTest, CloseBehindABurstOfPointerMotion) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (int i = 0; i < kBurstMoves; ++i)
        MovePointer(x.Get(), window, 1 + i % 470, 1 + (i * 7) % 470);
    const auto sent = Clock::now();
    RequestClose(x.Get(), window);
    const ChildResult run = WaitForEnd(
        program, std::chrono::duration_cast<std::chrono::milliseconds>(kBurstCloseBound));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    RecordProperty("close_after_burst_ms", static_cast<int>(took.count()));
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_EQ(run.out, "");
    std::printf("closed %d ms after the request, behind %d pointer moves\n",
                static_cast<int>(took.count()), kBurstMoves);
}

}  // namespace
