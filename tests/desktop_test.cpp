// The program on a real desktop's terms: floods of pointer motion that fill SDL's event
// queue, runs without a display, and standard streams closed by the launcher.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <SDL.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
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
#include "Fault.h"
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

// Neither an X nor a Wayland display, and no driver named.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// Sets ("NAME=value") and unsets ("NAME") environment variables, as ChildProcess does.
void ApplyEnvironment(const std::vector<std::string>& env) {
    for (const std::string& entry : env) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

// The one line the program must print where `env` leaves it no display: SDL's own failure
// where a plain SDL program's start fails there, and where SDL starts instead (on a
// driver that shows no window), the text SDL gives when it finds no driver at all.
std::string NoDisplayLine(const std::vector<std::string>& env) {
    FaultLog line;  // SDL and the libraries beneath it may print on either stream
    RunInChild([&] {
        ApplyEnvironment(env);
        std::FILE* file = std::fopen(line.Path().c_str(), "w");
        if (file == nullptr) _exit(1);
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0)
            std::fprintf(file, "Error in CSDL::Init : %s\n", SDL_GetError());
        else
            std::fputs("Error in CSDL::Init : No available video device\n", file);
        std::fclose(file);
        _exit(0);  // nothing of SDL's shut-down in a forked copy
    });
    return line.Text();
}

TEST_F(DesktopTest, WithoutADisplayInitFailsInsteadOfRunningUnseen) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"a display that does not exist",
         {"DISPLAY=" + AbsentDisplay(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {"no display at all", kNoDisplay},
        // Wayland comes first where WAYLAND_DISPLAY names a display: the drivers after it
        // are still tried, and the search still ends at the one that shows no window.
        {"a Wayland display that does not exist",
         {"DISPLAY", "WAYLAND_DISPLAY=kelvarine-absent-wayland", "SDL_VIDEODRIVER"}},
        // SDL 2.26 and 2.32 read an empty name as no choice; SDL 2.0.14 as a name that
        // every driver's starts with (it tries the first alone), sdl2-compat as a name.
        {"an empty SDL_VIDEODRIVER", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = NoDisplayLine(c.env);
        ChildProcess run;
        ASSERT_TRUE(run.Start({KELVARINE_BIN}, c.env));
        const std::optional<ChildResult> result = run.Wait(Ms(kNoDisplayBound));
        if (!result) {
            ADD_FAILURE() << "kelvarine runs on with no window to show";
            continue;
        }
        EXPECT_EQ(result->out, line) << result->Describe();
        EXPECT_TRUE(result->exited && result->code == 1) << result->Describe();
    }
}

// What a plain SDL program prints on standard output when its video start finds no
// display (SDL 2.0.14's KMSDRM_LEGACY driver prints twice there), none of which may reach
// the program's standard output.
TEST_F(DesktopTest, WithoutADisplaySdlsOwnOutputStaysOff) {
    const ChildResult plain = RunInChild([] {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0) SDL_Quit();
        std::fflush(stdout);
    });
    if (plain.out.empty()) GTEST_SKIP() << "this SDL prints nothing itself without a display";
    std::printf("a plain SDL program printed: %s", plain.out.c_str());
    const std::string line = NoDisplayLine(kNoDisplay);
    ChildProcess run;
    ASSERT_TRUE(run.Start({KELVARINE_BIN}, kNoDisplay));
    const std::optional<ChildResult> result = run.Wait(Ms(kNoDisplayBound));
    ASSERT_TRUE(result) << "kelvarine runs on with no window to show";
    EXPECT_EQ(result->out, line) << result->Describe();
    EXPECT_TRUE(result->exited && result->code == 1) << result->Describe();
}

// What this SDL does with `driver` named: "absent" when it has no such driver, "runs" when
// it opens a window with an accelerated renderer there, else the program's failure line.
std::string OutcomeOfNaming(const char* driver) {
    const ChildResult probe = RunInChild([&] {
        bool known = false;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            known = known || std::string(SDL_GetVideoDriver(i)) == driver;
        if (!known) {
            std::fputs("absent", stdout);
            return;
        }
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
            std::printf("Error in CSDL::Init : %s\n", SDL_GetError());
            return;
        }
        SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, 64, 64, SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            std::printf("Error in CSDL::CreateWindow : %s\n", SDL_GetError());
        } else if (SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) == nullptr) {
            std::printf("Error in CSDL::CreateRenderer : %s\n", SDL_GetError());
        } else {
            std::fputs("runs", stdout);
        }
        std::fflush(stdout);
        _exit(0);  // nothing of SDL's shut-down in a forked copy
    });
    EXPECT_TRUE(probe.exited && probe.code == 0) << probe.Describe();
    return probe.out;
}

// The user's choice of driver is SDL's, even one that shows nothing: the program starts on
// it, and runs there or fails as SDL does there.
class NamedDriverTest : public LaunchTest, public testing::WithParamInterface<const char*> {};

TEST_P(NamedDriverTest, StillWins) {
    const char* driver = GetParam();
    ASSERT_TRUE(x);
    const std::string outcome = OutcomeOfNaming(driver);
    if (outcome == "absent") GTEST_SKIP() << "this SDL has no " << driver << " video driver";
    FaultLog taken;  // the driver SDL started, as the probe saw it
    program = std::make_unique<ProbedProgram>();
    ASSERT_TRUE(program->Start(
        {std::string("SDL_VIDEODRIVER=") + driver, "KELVARINE_PROBE_DRIVER=" + taken.Path()}));
    ChildResult run;
    if (outcome == "runs") {
        const auto deadline = Clock::now() + 20s;
        while (program->live.Presents() < 10 && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(program->live.Presents(), 10) << "no frames drawn on " << driver;
        EXPECT_TRUE(FindWindows(x.Get(), kWindowTitle).empty())
            << driver << " opened a real window";
        program->process.Signal(SIGTERM);
        run = program->Ended(20s);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    } else {
        run = program->Ended(20s);
        EXPECT_EQ(run.out, outcome) << run.Describe();
        EXPECT_TRUE(run.exited && run.code == 1) << run.Describe();
    }
    if (!outcome.starts_with("Error in CSDL::Init")) {
        EXPECT_EQ(taken.Text(), driver) << "the program did not start on the driver named";
    }
}

// A WAYLAND_DISPLAY left behind by a desktop that is gone (an X session started from a
// Wayland one, say) costs nothing: Wayland, tried first, does not start, and SDL takes X11
// as it would by itself.
TEST_F(DesktopTest, StaleWaylandDisplayLeavesX11) {
    ASSERT_TRUE(x);
    FaultLog taken;
    program = std::make_unique<ProbedProgram>();
    ASSERT_TRUE(program->Start(
        {"WAYLAND_DISPLAY=kelvarine-absent-wayland", "KELVARINE_PROBE_DRIVER=" + taken.Path()}));
    // Frames presented: the window is made (SDL may make its X window again for the
    // renderer before the first frame).
    const auto deadline = Clock::now() + 20s;
    while (program->live.Presents() < 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(program->live.Presents(), 10) << "no frames drawn";
    EXPECT_EQ(FindWindows(x.Get(), kWindowTitle).size(), 1u) << "no window on the X display";
    program->process.Signal(SIGTERM);
    const ChildResult run = program->Ended(20s);
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(taken.Text(), "x11");
}

INSTANTIATE_TEST_SUITE_P(DesktopNoWindow, NamedDriverTest,
                         testing::Values("offscreen", "dummy", "evdev"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

std::string Target(pid_t pid, int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    char target[256] = {};
    const ssize_t got = readlink(path, target, sizeof target - 1);
    return got < 0 ? std::string("(none)") : std::string(target, static_cast<std::size_t>(got));
}

// How process `pid` has descriptor `fd` open: O_RDONLY, O_WRONLY or O_RDWR, from the octal
// "flags:" line of its fdinfo; -1 when it cannot be read.
int AccessMode(pid_t pid, int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fdinfo/%d", static_cast<int>(pid), fd);
    std::FILE* info = std::fopen(path, "r");
    if (info == nullptr) return -1;
    unsigned flags = 0;
    char line[128];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info) != nullptr)
        found = std::sscanf(line, "flags: %o", &flags) == 1;
    std::fclose(info);
    return found ? static_cast<int>(flags & O_ACCMODE) : -1;
}

// Started by a launcher with a standard stream closed, the program keeps that number for
// the stream: the display connection or anything else never takes it. The stream is
// /dev/null, open for reading as standard input and for writing as the others.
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
                EXPECT_EQ(AccessMode(pid, fd), fd == 0 ? O_RDONLY : O_WRONLY)
                    << "descriptor " << fd;
            }
        }
        RequestClose(x.Get(), window);
        const ChildResult run = program->Ended(20s);
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    }
}

}  // namespace
