// The sanitizer build's canary, built only there: each fault below must end the process with
// the sanitizer's report. A build whose sanitizers are missing, or that lets UBSan go on after
// a report, fails here.
#include <gtest/gtest.h>

#include <climits>

namespace {

// Reads one element past the end of a heap block; the index comes through a volatile, so the
// compiler cannot see the read is out of bounds.
int ReadPastTheEnd() {
    volatile int size = 4;
    int* block = new int[static_cast<unsigned>(size)]();
    const int value = block[size];
    delete[] block;
    return value;
}

// Adds one to INT_MAX; both numbers come through volatiles, so the compiler cannot fold the sum.
int AddPastTheTop() {
    volatile int top = INT_MAX;
    volatile int one = 1;
    return top + one;
}

TEST(SanitizerCanary, DiesOnAHeapOverflow) {
    EXPECT_DEATH(
        {
            volatile int value = ReadPastTheEnd();
            (void)value;
        },
        "AddressSanitizer: heap-buffer-overflow");
}

TEST(SanitizerCanary, DiesOnASignedOverflow) {
    EXPECT_DEATH(
        {
            volatile int value = AddPastTheTop();
            (void)value;
        },
        "runtime error: signed integer overflow");
}

}  // namespace
