// The window capture on X servers of every common depth: each channel is read through
// the visual's masks and scaled to 8 bits.

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BoardWindow.h"
#include "Child.h"
#include "Picture.h"
#include "XWindow.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

struct Channel {
    int shift = 0;
    unsigned long max = 0;  // the largest value, 2^bits - 1
};

Channel Of(unsigned long mask) {
    Channel channel;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    channel.max = mask;
    return channel;
}

std::uint32_t To8Bits(unsigned long value, const Channel& channel) {
    return static_cast<std::uint32_t>(
        std::lround(255.0 * static_cast<double>(value) / static_cast<double>(channel.max)));
}

struct Depth {
    int depth;
    int bits[3];    // red, green, blue
    int boardStep;  // how far a channel of the program's board may read off
};

const Depth kDepths[] = {
    {16, {5, 6, 5}, 8},
    {24, {8, 8, 8}, 0},
    {30, {10, 10, 10}, 0},
};

// Runs body(depth, server, x) for each of kDepths on a private X server of that depth, `x`
// connected to it. A fatal failure ends the whole test, as it would in a loop of its own.
template <class Body>
void OnEveryDepth(Body&& body) {
    for (const Depth& d : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(d.depth));
        XvfbServer server;
        std::string error;
        ASSERT_TRUE(server.Start(error, d.depth)) << error;
        XConnection x(server.Display().c_str());
        ASSERT_TRUE(x);
        body(d, server, x);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Every value of every channel, written straight into a window in the server's own pixel
// format, reads back scaled to 8 bits.
TEST(Capture, ReadsEveryChannelValueAtEveryDepth) {
    constexpr int kWidth = 1024;  // one column for each value of a 10-bit channel
    constexpr int kHeight = 8;
    OnEveryDepth([&](const Depth& d, XvfbServer&, XConnection& x) {
        ::Display* display = x.Get();
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), d.depth);
        const Channel red = Of(visual->red_mask);
        const Channel green = Of(visual->green_mask);
        const Channel blue = Of(visual->blue_mask);
        ASSERT_EQ(red.max, (1ul << d.bits[0]) - 1);
        ASSERT_EQ(green.max, (1ul << d.bits[1]) - 1);
        ASSERT_EQ(blue.max, (1ul << d.bits[2]) - 1);

        const auto r = [&](int px, int py) { return (px + py * 5ul) % (red.max + 1); };
        const auto g = [&](int px, int py) { return (px * 3ul + py) % (green.max + 1); };
        const auto b = [&](int px, int py) { return (1023ul - px + py * 7ul) % (blue.max + 1); };

        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth,
                                                  kHeight, 0, 0, 0);
        XSelectInput(display, window, ExposureMask);
        XMapWindow(display, window);
        XEvent event;
        XWindowEvent(display, window, ExposureMask, &event);

        XImage* image = XCreateImage(display, visual, static_cast<unsigned>(d.depth), ZPixmap, 0,
                                     nullptr, kWidth, kHeight, 32, 0);
        ASSERT_NE(image, nullptr);
        image->data = static_cast<char*>(
            std::calloc(static_cast<std::size_t>(image->bytes_per_line) * kHeight, 1));
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px)
                XPutPixel(
                    image, px, py,
                    r(px, py) << red.shift | g(px, py) << green.shift | b(px, py) << blue.shift);
        XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0,
                  kWidth, kHeight);
        XSync(display, False);
        XDestroyImage(image);

        const XPicture picture = Capture(display, window);
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        EXPECT_TRUE(EveryPixel(
            kWidth, kHeight, [&](int px, int py) { return picture.At(px, py); },
            [&](int px, int py) {
                return To8Bits(r(px, py), red) << 16 | To8Bits(g(px, py), green) << 8 |
                       To8Bits(b(px, py), blue);
            }));
    });
}

// The real program on each server shows its board, within what the server's channels can
// hold of the grey.
TEST(Capture, TheProgramsBoardAtEveryDepth) {
    OnEveryDepth([](const Depth& d, XvfbServer& server, XConnection& x) {
        ChildProcess program;
        ASSERT_TRUE(program.Start({KELVARINE_BIN}, {"DISPLAY=" + server.Display(),
                                                    "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
        const BoardWindow shown = WaitForBoardWindow(x.Get(), 20s, d.boardStep);
        if (shown.window == 0) {
            ADD_FAILURE() << shown.failure;
            return;
        }
        RequestClose(x.Get(), shown.window);
        const std::optional<ChildResult> run = program.Wait(20s);
        ASSERT_TRUE(run.has_value()) << "kelvarine is still running";
        EXPECT_TRUE(run->exited && run->code == 0) << run->Describe();
    });
}

}  // namespace
