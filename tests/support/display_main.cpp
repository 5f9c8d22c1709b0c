// Test entry for suites that open windows: every test process gets a virtual X server
// of its own, so the suite runs the same with or without a desktop and in parallel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Xvfb.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    XvfbServer server;
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "cannot start a virtual display: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    return RUN_ALL_TESTS();
}
