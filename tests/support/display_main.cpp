// Test entry for suites that open windows: every test process gets a virtual X server
// of its own, so the suite runs the same with or without a desktop and in parallel.
#include <gtest/gtest.h>

#include "Xvfb.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef GTEST_FLAG_GET  // GoogleTest 1.12 and later
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#else
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
#endif
    XvfbServer server;
    if (!server.StartAsProcessDisplay()) return 1;
    return RUN_ALL_TESTS();
}
