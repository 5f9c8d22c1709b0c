// Code that each of the build's warning options warns about, one option's case per target
// (tests/warnings.cmake builds them and expects each to fail): KELVARINE_WARNED_ALL for
// -Wall, KELVARINE_WARNED_EXTRA for -Wextra, KELVARINE_WARNED_PEDANTIC for -Wpedantic.
#if defined(KELVARINE_WARNED_ALL)
int Warned() {
    int unused = 0;  // -Wunused-variable
    return 1;
}
#elif defined(KELVARINE_WARNED_EXTRA)
struct Pair {
    int first;
    int second;
};
Pair Warned() {
    return Pair{1};  // -Wmissing-field-initializers
}
#elif defined(KELVARINE_WARNED_PEDANTIC)
struct Warned {
    int none[0];  // a zero-size array is an extension
};
#endif
