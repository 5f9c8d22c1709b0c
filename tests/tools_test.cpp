// The X tools the tests, benchmarks and scripts stand on: the private Xvfb, the X
// connection, the child-process runner and kelvarine-xwin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"
#include "Picture.h"
#include "XWindow.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

// Leaves a forked child of the test with descriptors 0 to 2 only, as a freshly started
// program has them, and then closes `closed` among those, as a launcher may.
void LikeAFreshProgram(const std::vector<int>& closed = {}) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    close_range(3, ~0u, 0);
#else  // no close_range before glibc 2.34
    for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last; ++fd) close(fd);
#endif
    for (const int fd : closed) close(fd);
}

// Starts a private server in such a child and connects to it.
TEST(ToolsXvfb, StartsWithStandardDescriptorsClosed) {
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"none closed", {}},
        {"standard input closed", {0}},
        {"standard input and output closed", {0, 1}},
        {"all three closed", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult run = RunInChild([&] {
            LikeAFreshProgram(c.closed);
            const int code = [] {
                XvfbServer server;
                std::string error;
                if (!server.Start(error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 2;
                }
                const XConnection x(server.Display().c_str());
                return x ? 0 : 3;
            }();
            _exit(code);
        });
        EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    }
}

// A display test program as a launcher that closes standard input starts it.
TEST(ToolsXvfb, DisplayTestRunsWithStandardInputClosed) {
    const ChildResult run = RunInChild([] {
        LikeAFreshProgram({0});
        // The environment CTest gives display tests (empty, or a sanitizer option).
        static char environment[] = KELVARINE_DISPLAY_TEST_ENVIRONMENT;
        if (environment[0] != '\0') putenv(environment);
        execl(KELVARINE_DISPLAY_TEST, KELVARINE_DISPLAY_TEST,
              "--gtest_filter=CanvasTest.NewBufferIsTransparentBlack", static_cast<char*>(nullptr));
        std::perror("exec");
        _exit(127);
    });
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.Describe();
}

TEST(ToolsXvfb, ReportsAMissingServerAsSuch) {
    const ChildResult run = RunInChild([] {
        setenv("PATH", "/nonexistent", 1);
        XvfbServer server;
        std::string error;
        std::fputs(server.Start(error) ? "started" : error.c_str(), stdout);
    });
    EXPECT_EQ(run.out, "cannot run Xvfb (is the xvfb package installed?)");
}

TEST(ToolsXConnection, WithoutDisplayIsFalseInsteadOfThrowing) {
    const ChildResult run = RunInChild([] {
        unsetenv("DISPLAY");
        const XConnection x(std::getenv("DISPLAY"));
        std::fputs(x ? "open" : "closed", stdout);
    });
    EXPECT_TRUE(run.exited && run.code == 0) << run.Describe();
    EXPECT_EQ(run.out, "closed");
}

// A private server shared by the tests below, which do not make it the process's display.
class ToolsXServer : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new XvfbServer;
        std::string error;
        if (!server->Start(error)) startError = error;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_EQ(startError, "") << "no virtual display"; }

    static const char* Name() { return server->Display().c_str(); }

    static XvfbServer* server;
    static std::string startError;
};

XvfbServer* ToolsXServer::server = nullptr;
std::string ToolsXServer::startError;

// An X error handler that counts what reaches it.
int errorsSeen = 0;
int CountError(::Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

// Makes a request that fails with BadWindow: the id is allocated but no window has it.
void ProvokeError(::Display* display) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, static_cast<Window>(XAllocID(display)), &attributes);
    XSync(display, False);
}

TEST_F(ToolsXServer, ErrorHandlerIsOursOnlyForOurConnections) {
    ::Display* other = XOpenDisplay(Name());
    ASSERT_NE(other, nullptr);
    errorsSeen = 0;
    const XErrorHandler before = XSetErrorHandler(CountError);
    {
        const XConnection ours(Name());
        ASSERT_TRUE(ours);
        ProvokeError(ours.Get());
        EXPECT_EQ(errorsSeen, 0) << "an error on our own connection is ignored";
        ProvokeError(other);
        EXPECT_EQ(errorsSeen, 1) << "an error on another connection reaches its handler";
    }
    EXPECT_EQ(XSetErrorHandler(before), CountError) << "the earlier handler was not restored";
    XCloseDisplay(other);
}

TEST_F(ToolsXServer, ErrorHandlerIsRestoredAfterNestedConnections) {
    errorsSeen = 0;
    const XErrorHandler before = XSetErrorHandler(CountError);
    {
        const XConnection first(Name());
        {
            const XConnection second(Name());
            ASSERT_TRUE(first && second);
        }
        ProvokeError(first.Get());
        EXPECT_EQ(errorsSeen, 0) << "closing the inner connection gave up the outer's handler";
    }
    EXPECT_EQ(XSetErrorHandler(before), CountError);
}

// A window of this test, `width` x `height` at (x, y): background `background` with a
// rectangle of `ink` at (3, 2), 5 x 4 pixels, drawn once the server shows the window.
Window ShowWindow(::Display* display, const char* title, int x, int y, int width, int height,
                  unsigned long background, unsigned long ink) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, background);
    XStoreName(display, window, title);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != Expose);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, ink);
    XFillRectangle(display, window, gc, 3, 2, 5, 4);
    XFreeGC(display, gc);
    XSync(display, False);
    return window;
}

TEST_F(ToolsXServer, ShotSavesTheWindowOrFailsLoudly) {
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    constexpr std::uint32_t kBackground = 0x123456u;
    constexpr std::uint32_t kInk = 0xABCDEFu;
    const struct {
        const char* name;
        int x;
        bool captured;
    } cases[] = {
        {"on the screen", 10, true},
        // X cannot give the picture of a window that is not wholly on the screen.
        {"partly beyond the right edge", 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XConnection x(Name());
        ASSERT_TRUE(x);
        const std::string title = std::string("Kelvarine tools test ") + c.name;
        const Window window =
            ShowWindow(x.Get(), title.c_str(), c.x, 10, kWidth, kHeight, kBackground, kInk);
        const std::string path = testing::TempDir() + "kelvarine-tools-test.png";
        std::remove(path.c_str());

        ChildProcess tool;
        ASSERT_TRUE(
            tool.Start({KELVARINE_XWIN, "shot", title, path}, {std::string("DISPLAY=") + Name()}));
        const std::optional<ChildResult> run = tool.Wait(30s);
        ASSERT_TRUE(run.has_value()) << "kelvarine-xwin did not end";
        XDestroyWindow(x.Get(), window);
        XSync(x.Get(), False);
        if (!c.captured) {
            EXPECT_TRUE(run->exited && run->code == 1) << run->Describe();
            EXPECT_NE(run->err.find("cannot capture"), std::string::npos) << run->Describe();
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file was written all the same";
            continue;
        }
        ASSERT_TRUE(run->exited && run->code == 0) << run->Describe();

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0)
            << image.message;
        std::remove(path.c_str());
        ASSERT_EQ(image.width, static_cast<png_uint_32>(kWidth));
        ASSERT_EQ(image.height, static_cast<png_uint_32>(kHeight));
        EXPECT_TRUE(EveryPixel(
            kWidth, kHeight,
            [&](int px, int py) {
                const png_byte* p = &rgb[static_cast<std::size_t>(px + py * kWidth) * 3];
                return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            },
            [&](int px, int py) {
                return px >= 3 && px < 8 && py >= 2 && py < 6 ? kInk : kBackground;
            }));
    }
}

// A wrong command line is told at once, with the usage and status 2, before any wait for a
// window: on a display with no such window, and with none at all.
TEST_F(ToolsXServer, XwinTellsAWrongCommandLineAtOnce) {
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"wait"},
        {"wait", "Kelvarine"},
        {"wait", "Kelvarine", "soon"},
        {"wait", "Kelvarine", "0"},
        {"wait", "Kelvarine", "3", "more"},
        {"shot", "Kelvarine"},
        {"close"},
        {"close", "Kelvarine", "now"},
        {"resize", "Kelvarine"},
    };
    for (const std::string& display : {std::string("DISPLAY=") + Name(), std::string("DISPLAY")}) {
        for (const auto& arguments : commandLines) {
            std::string shown = display;
            for (const std::string& argument : arguments) shown += " " + argument;
            SCOPED_TRACE(shown);
            std::vector<std::string> argv = {KELVARINE_XWIN};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            ChildProcess tool;
            ASSERT_TRUE(tool.Start(argv, {display}));
            // Well under the 10 s it would wait for a window.
            const std::optional<ChildResult> run = tool.Wait(5s);
            ASSERT_TRUE(run.has_value()) << "kelvarine-xwin waits before it reads its command line";
            EXPECT_TRUE(run->exited && run->code == 2) << run->Describe();
            EXPECT_TRUE(run->err.starts_with("usage: kelvarine-xwin ")) << run->Describe();
        }
    }
}

// The number of descriptors this process has open.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ToolsChildProcess, StartingAgainKeepsNoDescriptorsOfTheLastChild) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/true"}));
    ASSERT_TRUE(child.Wait(10s).has_value());
    const int afterOne = OpenDescriptors();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(child.Start({"/bin/true"}));
        ASSERT_TRUE(child.Wait(10s).has_value());
    }
    EXPECT_EQ(OpenDescriptors(), afterOne);
}

TEST(ToolsChildProcess, StartingAgainEndsAChildStillRunning) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sleep", "60"}));
    const pid_t first = child.Pid();
    ASSERT_TRUE(child.Start({"/bin/true"}));
    EXPECT_NE(child.Pid(), first);
    errno = 0;
    EXPECT_EQ(kill(first, 0), -1) << "the first child still runs";
    EXPECT_EQ(errno, ESRCH) << "the first child was not reaped";
    const std::optional<ChildResult> run = child.Wait(10s);
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->exited && run->code == 0) << run->Describe();
}

// The entries of environment block `block` ("NAME=value" each, or whatever else exec was
// given), split at its zero bytes.
std::vector<std::string> Entries(const std::string& block) {
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\0', at);
        entries.push_back(block.substr(at, end - at));
        at = end == std::string::npos ? block.size() : end + 1;
    }
    return entries;
}

// Whether `entry` of an environment is one of the variables the test below changes.
bool Changed(const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    return name == "KELVARINE_KEPT" || name == "KELVARINE_REMOVED" ||
           name == "KELVARINE_REPLACED" || name == "KELVARINE_ADDED";
}

// The child's environment as the kernel holds it (read by cat, where a shell would drop an
// entry without "="): this process's own, with the test's variables changed as asked.
TEST(ToolsChildProcess, TheEnvironmentIsThisProcesssChangedAsAsked) {
    ASSERT_EQ(setenv("KELVARINE_KEPT", "kept", 1), 0);
    ASSERT_EQ(setenv("KELVARINE_REMOVED", "there", 1), 0);
    ASSERT_EQ(setenv("KELVARINE_REPLACED", "old", 1), 0);
    std::vector<std::string> others;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!Changed(*entry)) others.emplace_back(*entry);
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> changed;  // the test's variables, sorted
    } cases[] = {
        {"no changes",
         {},
         {"KELVARINE_KEPT=kept", "KELVARINE_REMOVED=there", "KELVARINE_REPLACED=old"}},
        {"set, replaced, removed",
         {"KELVARINE_ADDED=new", "KELVARINE_REPLACED=new", "KELVARINE_REMOVED"},
         {"KELVARINE_ADDED=new", "KELVARINE_KEPT=kept", "KELVARINE_REPLACED=new"}},
        {"the later change of a name wins",
         {"KELVARINE_ADDED=first", "KELVARINE_ADDED", "KELVARINE_ADDED=last",
          "KELVARINE_REMOVED=back", "KELVARINE_REMOVED"},
         {"KELVARINE_ADDED=last", "KELVARINE_KEPT=kept", "KELVARINE_REPLACED=old"}},
        {"an empty value is a value",
         {"KELVARINE_REPLACED="},
         {"KELVARINE_KEPT=kept", "KELVARINE_REMOVED=there", "KELVARINE_REPLACED="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ASSERT_TRUE(child.Start({"/bin/cat", "/proc/self/environ"}, c.env));
        const std::optional<ChildResult> run = child.Wait(10s);
        ASSERT_TRUE(run.has_value());
        EXPECT_TRUE(run->exited && run->code == 0) << run->Describe();
        std::vector<std::string> changed;
        std::vector<std::string> rest;
        for (const std::string& entry : Entries(run->out))
            (Changed(entry) ? changed : rest).push_back(entry);
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(rest, others) << "the other entries changed";
    }
    EXPECT_STREQ(std::getenv("KELVARINE_REPLACED"), "old") << "this process's own changed";
    EXPECT_EQ(std::getenv("KELVARINE_ADDED"), nullptr) << "this process's own changed";
    for (const char* name : {"KELVARINE_KEPT", "KELVARINE_REMOVED", "KELVARINE_REPLACED"})
        unsetenv(name);
}

// A runner whose own standard descriptors are closed, as a launcher may leave them, still
// gives its child the output files as standard output and error (the files would take the
// free numbers 0 to 2 first, and a file made into its own number stays close-on-exec).
TEST(ToolsChildProcess, OutputFilesStayApartFromClosedStandardDescriptors) {
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"standard output closed", {1}},
        {"all three closed", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult run = RunInChild([&] {
            // What the runner saw goes to a copy of this child's own standard error.
            const int report = fcntl(2, F_DUPFD_CLOEXEC, 3);
            for (const int fd : c.closed) close(fd);
            std::string seen = "the child was not started";
            ChildProcess child;
            if (child.Start({"/bin/sh", "-c", "echo out; echo err >&2"})) {
                const std::optional<ChildResult> ended = child.Wait(10s);
                seen = ended ? "out: " + ended->out + "err: " + ended->err : "it did not end";
            }
            [[maybe_unused]] const ssize_t written = write(report, seen.data(), seen.size());
            _exit(0);
        });
        EXPECT_EQ(run.err, "out: out\nerr: err\n") << run.Describe();
    }
}

TEST(ToolsChildProcess, AProgramThatCannotBeStartedEndsWith127AndSaysSo) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/nonexistent/kelvarine-no-such-program"}));
    const std::optional<ChildResult> run = child.Wait(10s);
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->exited && run->code == 127) << run->Describe();
    EXPECT_EQ(run->err, "exec /nonexistent/kelvarine-no-such-program failed, errno " +
                            std::to_string(ENOENT) + "\n");
}

TEST(ToolsChildProcess, TheChildGetsItsOutputFilesOnlyAsOutputAndError) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/ls", "-l", "/proc/self/fd/"}));
    const std::optional<ChildResult> run = child.Wait(10s);
    ASSERT_TRUE(run.has_value());
    int outputFiles = 0;
    for (std::size_t at = run->out.find("kelvarine-child"); at != std::string::npos;
         at = run->out.find("kelvarine-child", at + 1))
        ++outputFiles;
    EXPECT_EQ(outputFiles, 2) << run->out;
}

}  // namespace
