// The Windows build of the program (kelvarine.exe with the DLLs beside it) run under Wine
// on the test's own virtual X display, and looked at from outside like the native one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoardWindow.h"
#include "Child.h"
#include "ChildWait.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wine's own settings for every process it runs here: the prefix the build chose, 64-bit
// only, no debug channels on standard error but the loader's errors (a DLL that is not
// found), and neither Mono nor Gecko (which some Wine builds offer to download in a
// dialog that waits for a click when a prefix is made).
std::vector<std::string> WineEnvironment() {
    return {"WINEPREFIX=" KELVARINE_WINEPREFIX, "WINEARCH=win64", "WINEDEBUG=-all,err+module",
            "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::vector<std::string> With(std::vector<std::string> env, const std::vector<std::string>& more) {
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// Runs one Wine tool to its end; false, with what it said, when it failed or took too long.
testing::AssertionResult RunWineTool(const std::vector<std::string>& argv,
                                     std::chrono::milliseconds limit) {
    ChildProcess tool;
    if (!tool.Start(argv, WineEnvironment()))
        return testing::AssertionFailure() << "cannot start " << argv[0];
    const std::optional<ChildResult> result = tool.Wait(limit);
    if (!result)
        return testing::AssertionFailure()
               << argv[0] << " did not end within " << limit.count() << " ms";
    if (!result->exited || result->code != 0)
        return testing::AssertionFailure() << argv[0] << ": " << result->Describe();
    return testing::AssertionSuccess();
}

// Brings the Wine prefix up once for the whole program, so that its first-start cost
// (making the prefix takes seconds) is not charged to any one test, and ends every Wine
// process of the prefix afterwards, while the display they were started on still exists.
class WinePrefix : public testing::Environment {
  public:
    void SetUp() override {
        const auto started = Clock::now();
        ASSERT_TRUE(RunWineTool({KELVARINE_WINE, "wineboot", "--init"}, 300s));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        std::printf("Wine prefix %s ready in %d ms\n", KELVARINE_WINEPREFIX,
                    static_cast<int>(took.count()));
    }
    void TearDown() override {
        EXPECT_TRUE(RunWineTool({KELVARINE_WINESERVER, "--kill"}, 60s));
        EXPECT_TRUE(RunWineTool({KELVARINE_WINESERVER, "--wait"}, 60s));
    }
};

testing::Environment* const kWinePrefix = testing::AddGlobalTestEnvironment(new WinePrefix);

// A Windows program on Wine takes longer to show its first frame and to end than the
// native one; these bounds are generous for a slow machine.
constexpr auto kShowBound = 60s;
constexpr auto kEndBound = 60s;

class WindowsProgramTest : public testing::Test {
  protected:
    ChildProcess program;
    XConnection x{std::getenv("DISPLAY")};
    Window window = 0;

    void Launch(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(x) << "no X display";
        std::vector<std::string> argv = {KELVARINE_WINE, KELVARINE_WINDOWS_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(program.Start(argv, WineEnvironment()));
        // A program that ends meanwhile (a DLL missing, say) is not waited for.
        std::optional<ChildResult> early;
        const BoardWindow shown = WaitForBoardWindow(x.Get(), kShowBound, 0, [&] {
            early = program.Wait(0ms);
            return early.has_value();
        });
        ASSERT_FALSE(early.has_value())
            << "kelvarine.exe ended before it showed the board: " << early->Describe();
        window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
    }

    ChildResult Ended() { return WaitForEnd(program, kEndBound, "kelvarine.exe is still running"); }
};

TEST_F(WindowsProgramTest, OneWindowTitledKelvarineOf480By480ShowingTheBoard) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(IsTheOnlyKelvarineWindow(x.Get(), window));
    // Launch() waited for the board; later frames must show it just the same.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window))) << "capture " << i;
    }
    RequestClose(x.Get(), window);
    Ended();
}

TEST_F(WindowsProgramTest, CloseRequestEndsWithStatusZeroAndNoOutput) {
    // Arguments are accepted and ignored.
    ASSERT_NO_FATAL_FAILURE(Launch({"--help", "board.txt"}));
    RequestClose(x.Get(), window);
    const ChildResult run = Ended();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 0) << run.Describe();
    EXPECT_EQ(run.out, "") << run.Describe();
    EXPECT_TRUE(FindWindows(x.Get(), "Kelvarine").empty());
}

TEST_F(WindowsProgramTest, UnknownVideoDriverPrintsTheFailureLineAndEndsWithOne) {
    ASSERT_TRUE(program.Start({KELVARINE_WINE, KELVARINE_WINDOWS_EXE},
                              With(WineEnvironment(), {"SDL_VIDEODRIVER=bogus"})));
    const ChildResult run = Ended();
    // Standard output is a text stream: the C runtime writes the line's newline the
    // Windows way, as CR LF.
    EXPECT_EQ(run.out, "Error in CSDL::Init : bogus not available\r\n") << run.Describe();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 1) << run.Describe();
    EXPECT_TRUE(FindWindows(x.Get(), "Kelvarine").empty());
}

}  // namespace
