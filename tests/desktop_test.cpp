// The program on a real desktop's terms: floods of pointer motion that fill SDL's event
// queue, runs without a display, and standard streams closed by the launcher.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Board.h"
#include "BoardWindow.h"
#include "Launch.h"
#include "PointerFlood.h"
#include "Probed.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the program may take to end once it runs again after a flood and a close.
constexpr auto kFloodCloseBound = 30s;
// How long it may take behind a burst of moves sent while it runs: one event is taken per
// frame of a few milliseconds.
constexpr auto kBurstCloseBound = 20s;
// How long a run without a usable display may take to fail.
constexpr auto kNoDisplayBound = 20s;

std::chrono::milliseconds Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

class DesktopTest : public LaunchTest {};

// A close request behind a flood of pointer motion. Queued while the program was stopped:
// behind 70,000 moves SDL's queue (65,535 events) is full when the close comes and refuses
// it; behind 2,000 it is queued and waits its turn, one event per frame. And behind a
// burst of moves sent while it runs, as a quick hand would, it waits its turn too.
TEST_F(DesktopTest, CloseBehindAFloodOfPointerMotion) {
    const struct {
        const char* name;
        int moves;
        bool stopped;    // whether the moves and the close are queued while it is stopped
        long minFrames;  // frames the program must still draw once it runs again
        std::chrono::seconds bound;  // how long it may take to end after the close
    } cases[] = {
        {"queue overflows", 70000, true, 0, kFloodCloseBound},
        {"queue holds it", 2000, true, 2000, kFloodCloseBound},
        {"a burst while it runs", 400, false, 0, kBurstCloseBound},
    };
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(x) << "no X display";
    ASSERT_TRUE(XTestQueryExtension(x.Get(), &event, &error, &major, &minor));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Launch());
        if (c.stopped) {
            program->process.Signal(SIGSTOP);
            ASSERT_TRUE(WaitStopped(program->process.Pid()));
        }
        const long framesBefore = program->live.Presents();
        MovePointerTimes(x.Get(), window, c.moves);
        RequestClose(x.Get(), window);
        XSync(x.Get(), False);
        const auto resumed = Clock::now();
        if (c.stopped) program->process.Signal(SIGCONT);
        const ChildResult run = Ended(Ms(c.bound));
        const auto took = Ms(Clock::now() - resumed);
        const long frames = program->live.Presents() - framesBefore;
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
        EXPECT_GE(frames, c.minFrames);
        std::printf("%s: %d moves, ended %lld ms and %ld frames after the close request\n", c.name,
                    c.moves, static_cast<long long>(took.count()), frames);
    }
}

// A display number with no server behind it.
std::string AbsentDisplay() {
    for (int n = 990;; --n) {
        struct stat info;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0)
            return ":" + std::to_string(n);
    }
}

// Exactly one line: "Error in CSDL::Init : " and SDL's text, not empty.
bool IsInitFailureLine(const std::string& out) {
    const std::string head = "Error in CSDL::Init : ";
    return out.size() > head.size() + 1 && out.starts_with(head) && out.back() == '\n' &&
           out.find('\n') == out.size() - 1;
}

std::vector<std::string> WithoutDisplay(std::vector<std::string> env) {
    env.insert(env.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
    return env;
}

TEST_F(DesktopTest, WithoutADisplayInitFailsInsteadOfRunningUnseen) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"a display that does not exist", {"DISPLAY=" + AbsentDisplay(), "WAYLAND_DISPLAY"}},
        {"no display at all", {"DISPLAY", "WAYLAND_DISPLAY"}},
        // SDL reads an empty name as no choice at all.
        {"an empty SDL_VIDEODRIVER", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER="}},
        // An SDL that has no driver that shows a window: nothing is left to offer.
        {"only drivers that show no window",
         WithoutDisplay(FaultEnvironment("SDL_GetVideoDriver"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = {"SDL_VIDEODRIVER"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ChildProcess run;
        ASSERT_TRUE(run.Start({KELVARINE_BIN}, env));
        const std::optional<ChildResult> result = run.Wait(Ms(kNoDisplayBound));
        if (!result) {
            ADD_FAILURE() << "kelvarine runs on with no window to show";
            continue;
        }
        EXPECT_TRUE(IsInitFailureLine(result->out)) << result->Describe();
        EXPECT_TRUE(result->exited && result->code == 1) << result->Describe();
    }
}

// The user's choice of driver is SDL's, even one that shows nothing: the program runs.
TEST_F(DesktopTest, ANamedDriverStillWins) {
    ASSERT_TRUE(x);
    program = std::make_unique<ProbedProgram>();
    ASSERT_TRUE(program->Start({"SDL_VIDEODRIVER=offscreen"}));
    const auto deadline = Clock::now() + 20s;
    while (program->live.Presents() < 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(program->live.Presents(), 10) << "no frames drawn offscreen";
    EXPECT_TRUE(FindWindows(x.Get(), kWindowTitle).empty()) << "offscreen opened a real window";
    program->process.Signal(SIGTERM);
    const ChildResult run = program->Ended(20s);
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_EQ(run.out, "");
}

std::string Target(pid_t pid, int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    char target[256] = {};
    const ssize_t got = readlink(path, target, sizeof target - 1);
    return got < 0 ? std::string("(none)") : std::string(target, static_cast<std::size_t>(got));
}

// Started by a launcher with a standard stream closed, the program keeps that number for
// the stream: the display connection or anything else never takes it.
TEST_F(DesktopTest, ClosedStandardStreamsStayTheirs) {
    for (const int closed : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
        const std::string script = "exec \"$0\" " + std::to_string(closed) + ">&-";
        ASSERT_NO_FATAL_FAILURE(Launch({}, {"/bin/sh", "-c", script, KELVARINE_BIN}));
        const pid_t pid = program->process.Pid();
        for (int fd = 0; fd <= 2; ++fd) {
            const std::string target = Target(pid, fd);
            EXPECT_FALSE(target.starts_with("socket:")) << "descriptor " << fd << " is " << target;
            if (fd == closed) {
                EXPECT_EQ(target, "/dev/null") << "descriptor " << fd;
            }
        }
        RequestClose(x.Get(), window);
        const ChildResult run = program->Ended(20s);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    }
}

}  // namespace
