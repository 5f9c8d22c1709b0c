#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BoardWindow.h"
#include "Probed.h"
#include "XWindow.h"

// A test of the real program on the test's own display, looked at from outside as a user
// and a window manager would. Each Launch() starts a fresh run, with the SDL probe beneath
// it (its live counts in `program->live`), and waits for its window to show the board.
class LaunchTest : public testing::Test {
  protected:
    XConnection x{std::getenv("DISPLAY")};
    std::unique_ptr<ProbedProgram> program;
    Window window = 0;  // the window that showed the board

    // `env` is added to the probe's variables; `argv` runs the binary by default.
    void Launch(const std::vector<std::string>& env = {},
                const std::vector<std::string>& argv = {KELVARINE_BIN}) {
        ASSERT_TRUE(x) << "no X display";
        program = std::make_unique<ProbedProgram>();
        ASSERT_TRUE(program->Start(env, argv));
        const BoardWindow shown = WaitForBoardWindow(x.Get(), std::chrono::seconds(20));
        window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
    }

    // How the run ended, waited for up to `limit` (a failure when it still runs then).
    ChildResult Ended(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return program->Ended(limit);
    }
};
