// Code with memory reads and signed arithmetic, built with the sanitizers turned off: the
// library that Sanitized.ReportsAnUninstrumentedLibrary gives the check of sanitized.cmake,
// which must name it.
int Sum(const int* values, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += values[i];
    }
    return sum;
}
