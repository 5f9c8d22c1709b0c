// The real program under a real X11 window manager (fluxbox) that forces a size on its
// window: fullscreen and maximised, on a 1920 x 1080 display of the test's own. However
// the window is sized, the capture must be the board scaled by one factor and centred on
// the background, every pixel as SDL's logical size and nearest sampling draw it
// (ScaledBoardPixel), in every frame; undone, the window must show the exact board at its
// own size again, and a close must still end the program with status 0 and no output.
//
// Built where CMake finds the window manager (KELVARINE_WINDOW_MANAGER);
// scripts/ci/test-x11-wm.sh installs it and runs this.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Board.h"
#include "BoardWindow.h"
#include "Child.h"
#include "Launch.h"
#include "Picture.h"
#include "XWindow.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

class WmTest : public LaunchTest {
  protected:
    // One display and one window manager for the suite, with a home of its own for the
    // manager's settings. fluxbox sets its style's wallpaper with fbsetbg, which, finding
    // no program to set it with, puts a message window over the screen: a fbsetbg of the
    // test's own, first on the manager's PATH, sets none.
    static void SetUpTestSuite() {
        server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server->StartAsProcessDisplay(kScreenWidth, kScreenHeight));
        ASSERT_NE(mkdtemp(home), nullptr);
        const std::string bin = std::string(home) + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        std::FILE* setter = std::fopen((bin + "/fbsetbg").c_str(), "w");
        ASSERT_NE(setter, nullptr);
        std::fputs("#!/bin/sh\nexit 0\n", setter);
        std::fclose(setter);
        ASSERT_EQ(chmod((bin + "/fbsetbg").c_str(), 0700), 0);
        const char* path = std::getenv("PATH");
        manager = std::make_unique<ChildProcess>();
        ASSERT_TRUE(
            manager->Start({KELVARINE_WINDOW_MANAGER},
                           {std::string("HOME=") + home,
                            "PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")}));
        XConnection x(std::getenv("DISPLAY"));
        const auto deadline = Clock::now() + 20s;
        while (!HasWindowManager(x.Get()) && Clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(HasWindowManager(x.Get())) << KELVARINE_WINDOW_MANAGER << " did not come up";
    }
    static void TearDownTestSuite() {
        manager.reset();
        server.reset();
        std::filesystem::remove_all(home);
    }

    static inline std::unique_ptr<XvfbServer> server;
    static inline std::unique_ptr<ChildProcess> manager;
    static inline char home[] = "/tmp/kelvarine-wm.XXXXXX";
};

TEST_F(WmTest, AForcedSizeShowsTheBoardScaledAndCentred) {
    const struct {
        const char* name;
        std::vector<std::string> states;
        std::vector<std::string> env;
    } cases[] = {
        {"fullscreen", {"_NET_WM_STATE_FULLSCREEN"}, {}},
        // The user's environment asks SDL for smoothed scaling: the texture stays nearest.
        {"fullscreen, SDL_RENDER_SCALE_QUALITY=linear",
         {"_NET_WM_STATE_FULLSCREEN"},
         {"SDL_RENDER_SCALE_QUALITY=linear"}},
        // fluxbox maximises a window whatever its size hints say (beneath its toolbar).
        {"maximised", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Launch(c.env));
        RequestState(x.Get(), window, true, c.states);
        const auto forced = [](const XPicture& picture) {
            if (picture.width != kScreenWidth || picture.height <= kWindowHeight)
                return testing::AssertionFailure() << "not resized by the window manager yet";
            return ShowsScaledBoard(picture);
        };
        EXPECT_TRUE(KeepsShowing(x.Get(), window, forced, 20s));
        std::printf("%s: %d x %d\n", c.name, Capture(x.Get(), window).width,
                    Capture(x.Get(), window).height);

        RequestState(x.Get(), window, false, c.states);
        EXPECT_TRUE(KeepsShowing(
            x.Get(), window, [](const XPicture& picture) { return ShowsBoard(picture); }, 20s))
            << "undone, the window does not show the board at its own size";

        RequestClose(x.Get(), window);
        const ChildResult run = Ended();
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
