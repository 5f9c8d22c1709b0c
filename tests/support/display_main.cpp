// Test entry for suites that open windows: every test process gets a virtual X server
// of its own, so the suite runs the same with or without a desktop and in parallel.
#include <gtest/gtest.h>

#include "Xvfb.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    XvfbServer server;
    if (!server.StartAsProcessDisplay()) return 1;
    return RUN_ALL_TESTS();
}
