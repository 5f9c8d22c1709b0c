#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Child.h"
#include "ChildWait.h"
#include "Preload.h"
#include "ProbeLive.h"

// The real binary with the SDL probe beneath it, its live counts readable at any time.
struct ProbedProgram {
    ChildProcess process;
    ProbeLive live;

    // Starts `argv` (the binary by default) with `env` added to the probe's variables.
    bool Start(const std::vector<std::string>& env = {},
               const std::vector<std::string>& argv = {KELVARINE_BIN}) {
        if (!live) return false;
        std::vector<std::string> all = PreloadEnvironment(KELVARINE_PROBE_LIB);
        all.push_back(live.Variable());
        all.insert(all.end(), env.begin(), env.end());
        return process.Start(argv, all);
    }

    // How it ended; a failure, and an empty result, when it still runs after `limit`.
    ChildResult Ended(std::chrono::milliseconds limit) { return WaitForEnd(process, limit); }
};
