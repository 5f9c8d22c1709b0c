#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Child.h"
#include "ProbeLive.h"

// The preloaded probe is not the first library of a sanitized program; tells ASan so.
inline std::string AsanLinkOrderOption() {
    const char* existing = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (existing ? std::string(existing) + ":" : "") +
           "verify_asan_link_order=0";
}

// The real binary with the SDL probe beneath it, its live counts readable at any time.
struct ProbedProgram {
    ChildProcess process;
    ProbeLive live;

    // Starts `argv` (the binary by default) with `env` added to the probe's variables.
    bool Start(const std::vector<std::string>& env = {},
               const std::vector<std::string>& argv = {KELVARINE_BIN}) {
        if (!live) return false;
        std::vector<std::string> all = {std::string("LD_PRELOAD=") + KELVARINE_PROBE_LIB,
                                        AsanLinkOrderOption(), live.Variable()};
        all.insert(all.end(), env.begin(), env.end());
        return process.Start(argv, all);
    }

    // How it ended; a failure, and an empty result, when it still runs after `limit`.
    ChildResult Ended(std::chrono::milliseconds limit) {
        std::optional<ChildResult> result = process.Wait(limit);
        EXPECT_TRUE(result.has_value()) << "kelvarine is still running";
        return result.value_or(ChildResult{});
    }
};
