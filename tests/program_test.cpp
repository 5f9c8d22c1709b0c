#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Board.h"
#include "BoardWindow.h"
#include "CColor.h"
#include "Launch.h"
#include "Picture.h"
#include "Preload.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real program on the test's own virtual display, looked at from outside.
class ProgramTest : public LaunchTest {
  protected:
    // One run with `probe` beneath it, from the board to a window manager's close request,
    // which must end it with status 0 and leave the probe's report.
    void RunUntilClosed(const ProbeReport& probe) {
        ASSERT_NO_FATAL_FAILURE(Launch(probe.Environment()));
        RequestClose(x.Get(), window);
        const ChildResult run = Ended();
        ASSERT_TRUE(run.exited && run.code == 0) << run.Describe();
        ASSERT_GT(probe.Counts()["presents"], 0) << "no report from the probe";
    }
};

TEST_F(ProgramTest, OneWindowOfTheStatedTitleAndSize) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(IsTheOnlyKelvarineWindow(x.Get(), window));
    RequestClose(x.Get(), window);
    Ended();
}

TEST_F(ProgramTest, AsksToBeKeptAtItsSize) {
    // The program's own calls, seen beneath it: its window's smallest and largest size are
    // both its size. (X11's size hints would pin a window that may not be resized without
    // them; on Wayland these bounds are what keeps a tiling compositor from resizing it.)
    const ProbeReport probe;
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(probe));
    std::map<std::string, long> counts = probe.Counts();
    EXPECT_EQ((std::vector<long>{counts["minimum_width"], counts["minimum_height"],
                                 counts["maximum_width"], counts["maximum_height"]}),
              (std::vector<long>{kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight}))
        << "the smallest and largest width and height set on the window (-1: none set)";
}

TEST_F(ProgramTest, CaptureIsTheBoardToThePixel) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Launch() waited for the board; later frames must show it just the same.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window)));
    }
    RequestClose(x.Get(), window);
    Ended();
}

TEST_F(ProgramTest, PointerMotionChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (int i = 0; i < 200; ++i) {
        MovePointer(x.Get(), window, (i * 37) % kWindowWidth, (i * 53) % kWindowHeight);
        std::this_thread::sleep_for(1ms);
        if (i % 40 == 0) {
            ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window))) << "move " << i;
        }
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ShowsBoard(Capture(x.Get(), window)));
    RequestClose(x.Get(), window);
    const ChildResult run = Ended();
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
}

TEST_F(ProgramTest, CloseRequestEndsWithStatusZeroAndNoOutput) {
    // Arguments are accepted and ignored.
    ASSERT_NO_FATAL_FAILURE(Launch({}, {KELVARINE_BIN, "--help", "board.txt"}));
    RequestClose(x.Get(), window);
    const ChildResult run = Ended();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 0) << run.Describe();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FindWindows(x.Get(), kWindowTitle).empty());
}

TEST_F(ProgramTest, ClosingReleasesTextureRendererAndWindowInTurn) {
    // Destroyed out of turn, a handle is gone before its destroy call (a renderer takes its
    // textures with it), and SDL refuses the call with an error text of its own.
    const ProbeReport probe;
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(probe));
    std::map<std::string, long> counts = probe.Counts();
    EXPECT_EQ(counts["textures_destroyed"], 1);
    EXPECT_EQ(counts["renderers_destroyed"], 1);
    EXPECT_EQ(counts["windows_destroyed"], 1);
    EXPECT_EQ(counts["destroy_errors"], 0) << "SDL refused a destroy call";
}

TEST_F(ProgramTest, TerminationSignalsEndLikeAClose) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_NO_FATAL_FAILURE(Launch());
        program->process.Signal(sig);
        const ChildResult run = Ended();
        EXPECT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(run.code, 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

// What the program asked of SDL, seen by the probe beneath the real binary: every frame
// uploads, presents and then sleeps 1 ms, and the first upload is already the whole
// board on opaque black, so the board is drawn before it is presented and the gaps were
// cleared to black with full alpha (a capture of the window cannot see alpha).
TEST_F(ProgramTest, EveryFrameAsSdlSeesIt) {
    const ProbeReport probe;
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(probe));
    std::map<std::string, long> counts = probe.Counts();
    EXPECT_EQ(counts["uploads"], counts["presents"]);
    EXPECT_EQ(counts["delays"], counts["presents"]) << "one sleep per frame";
    EXPECT_EQ(counts["delays_of_1ms"], counts["presents"]) << "every sleep is 1 ms";

    // Colours, not memory words, so that the check holds on either byte order.
    const std::vector<CColor> first = probe.FirstUpload();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kWindowWidth) * kWindowHeight)
        << "the first upload is not " << kWindowWidth << " x " << kWindowHeight << " pixels";
    EXPECT_TRUE(EveryPixel(
        kWindowWidth, kWindowHeight,
        [&](int px, int py) {
            return first[static_cast<std::size_t>(px + py * kWindowWidth)].Word();
        },
        StartingBoardPixel));
}

}  // namespace
