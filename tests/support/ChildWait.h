#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "Child.h"

// How `program` ended, waited for up to `limit`. When it is still running by then the test
// fails with `stillRunning`, and the result is an empty one (neither exited nor killed), so
// that the checks on it that follow fail too.
inline ChildResult WaitForEnd(ChildProcess& program, std::chrono::milliseconds limit,
                              const std::string& stillRunning = "kelvarine is still running") {
    std::optional<ChildResult> result = program.Wait(limit);
    EXPECT_TRUE(result.has_value()) << stillRunning;
    return result.value_or(ChildResult{});
}
