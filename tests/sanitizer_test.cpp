// The sanitizer build's canary, built only there: each fault below must end the process with
// the sanitizer's report. A build whose sanitizers are missing, or that lets UBSan go on after
// a report, fails here.
#include <gtest/gtest.h>

#include <climits>

namespace {

// Reads the byte just past the end of a heap block: a fault that only AddressSanitizer sees.
// The read is of a char, through a pointer that comes through a volatile, so UBSan's
// object-size check (which newer GCCs apply to heap blocks of a size known at run time)
// knows neither the block nor its size and cannot report it first; the size comes through a
// volatile too, so the compiler cannot see the read is out of bounds.
char ReadPastTheEnd() {
    volatile int size = 4;
    char* block = new char[static_cast<unsigned>(size)]();
    char* volatile hidden = block;
    const char value = hidden[size];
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
            volatile char value = ReadPastTheEnd();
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
