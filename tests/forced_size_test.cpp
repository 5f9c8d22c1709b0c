// The picture at sizes forced on the window, on the test's own X server with no window
// manager: the server gives a window whatever size any client asks for it
// (XMoveResizeWindow), whatever its size hints say. The window is made wider, taller,
// larger and smaller than its own size, and then its own size again; each time every pixel
// must be the board scaled by one factor, centred and sampled by nearest neighbour, with
// the screen's background beside it (ScaledBoardPixel). The real binary shows it so however
// the user's environment asks SDL to scale; the program's own start-up and frames, in this
// process, show it on a background that is not the board's black, so that a frame that
// leaves the drawable beside the picture as it was (black after a resize) shows.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Board.h"
#include "BoardWindow.h"
#include "CInput.h"
#include "CScreen.h"
#include "Launch.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;

struct Shape {
    const char* name;
    int width, height;
};

// Each a different factor and split of the spare pixels; all within the test display's
// 1024 x 768, as a capture takes only what lies on the screen. The last is the window's
// own size, where the picture is the board pixel for pixel.
constexpr Shape kShapes[] = {
    {"wider", 960, 540},  // the board 540 x 540 from x = 210, a factor of 1.125
    {"taller", 517, 760},
    {"larger, of its own shape", 720, 720},  // a factor of 1.5
    {"smaller and wider", 400, 251},
    {"its own size", kWindowWidth, kWindowHeight},
};

// Whether a capture has the shape's size and shows the board scaled into it, `around`
// beside it.
auto ShowsAt(const Shape& shape, std::uint32_t around = kBackgroundColour) {
    return [&shape, around](const XPicture& picture) {
        if (picture.width != shape.width || picture.height != shape.height)
            return testing::AssertionFailure() << "not " << shape.width << " x " << shape.height;
        return ShowsScaledBoard(picture, around);
    };
}

class ForcedSizeTest : public LaunchTest {};

// The user's environment may ask SDL to smooth the scaled texture or to fill the drawable
// and crop the picture; the program keeps the picture whole and its pixels sharp.
TEST_F(ForcedSizeTest, EachShapeShowsTheWholeBoardWhateverTheEnvironmentAsks) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } environments[] = {
        {"SDL told nothing", {}},
        {"SDL_RENDER_SCALE_QUALITY=linear", {"SDL_RENDER_SCALE_QUALITY=linear"}},
        {"SDL_RENDER_LOGICAL_SIZE_MODE=overscan", {"SDL_RENDER_LOGICAL_SIZE_MODE=overscan"}},
        {"both", {"SDL_RENDER_SCALE_QUALITY=best", "SDL_RENDER_LOGICAL_SIZE_MODE=1"}},
    };
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.name);
        ASSERT_NO_FATAL_FAILURE(Launch(environment.env));
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(shape.name);
            ForceWindowSize(x.Get(), window, shape.width, shape.height);
            EXPECT_TRUE(KeepsShowing(x.Get(), window, ShowsAt(shape), 10s));
        }
        RequestClose(x.Get(), window);
        const ChildResult run = Ended();
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
        EXPECT_EQ(run.out, "");
    }
}

// A background of its own, which neither the board's black nor a fresh drawable's is.
constexpr std::uint32_t kAround = 0xFF2A6B9Cu;

TEST(ForcedSizeBackground, FillsTheDrawableBesideThePictureEveryFrame) {
    const CPalette palette = StartUp();
    screen.background = CColor(kAround);
    XConnection x(std::getenv("DISPLAY"));
    ASSERT_TRUE(x) << "no X display";
    const Window window = WaitForWindow(x.Get(), kWindowTitle, 10s);
    ASSERT_NE(window, 0u) << "no window titled " << kWindowTitle;
    const auto frames = [&palette] {
        const auto until = std::chrono::steady_clock::now() + 50ms;
        while (std::chrono::steady_clock::now() < until) RunFrame(palette);
    };
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        ForceWindowSize(x.Get(), window, shape.width, shape.height);
        EXPECT_TRUE(KeepsShowing(x.Get(), window, ShowsAt(shape, kAround), 10s, frames));
    }
    input.StopWatching();
    screen.Close();
}

}  // namespace
