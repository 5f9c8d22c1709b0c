// The program that the hardening check's test builds in several ways: its functions are
// the kinds that the check tells apart. Built with -DUNPADDED, the global function and the
// two local ones whose addresses escape leave out their landing pads.
#include <cstdio>
#include <cstdlib>

#if defined(UNPADDED) && defined(__x86_64__)
#define KELVARINE_NO_PAD __attribute__((nocf_check))  // a type's: pointers to it carry it too
#define KELVARINE_NO_PAD_TYPE KELVARINE_NO_PAD
#elif defined(UNPADDED) && defined(__aarch64__)
#define KELVARINE_NO_PAD __attribute__((target("branch-protection=none")))
#define KELVARINE_NO_PAD_TYPE
#else
#define KELVARINE_NO_PAD
#define KELVARINE_NO_PAD_TYPE
#endif
// A pointer to a function of one int, as the functions below are declared.
typedef int(KELVARINE_NO_PAD_TYPE* Unary)(int);

// A local function that is only ever called directly, always with the same scale: GCC at
// -O2 specialises it into a clone (Scaled.constprop.0), with no landing pad.
static __attribute__((noinline)) unsigned Scaled(const unsigned* values, unsigned count,
                                                 unsigned scale) {
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i) sum += values[i] * scale;
    return sum;
}

// A local function whose address escapes through data (a relocated pointer).
static KELVARINE_NO_PAD int Twice(int value) {
    return value * 2;
}
const volatile Unary twice = Twice;

// A local function whose address escapes in code (an operand of an instruction).
static KELVARINE_NO_PAD int Thrice(int value) {
    return value * 3;
}

// A global function.
KELVARINE_NO_PAD __attribute__((noinline)) int Apply(Unary function, int value) {
    return function(value);
}

int main(int argc, char**) {
    const unsigned first[] = {1, 2, 3, unsigned(argc)};
    const unsigned second[] = {4, 5, unsigned(argc)};
    const unsigned sum = Scaled(first, 4, 7) + Scaled(second, 3, 7);
    std::printf("%u %d %d\n", sum, twice(argc), Apply(Thrice, argc));
    return EXIT_SUCCESS;
}
