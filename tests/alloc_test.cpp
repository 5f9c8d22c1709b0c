// Counts the program's own heap allocations: this test is linked with --wrap for the
// allocation functions, so every call to them from the program's libraries (and from
// this file) lands in the counters below before going on to the real allocator. What
// SDL and the GL driver allocate inside their own shared libraries is not counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "Board.h"
#include "CScreen.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};
void Allocated() {
    if (counting) ++allocations;
}
void Released(void* p) {
    if (counting && p != nullptr) ++releases;
}
}  // namespace

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);
void* __real__Znwm(std::size_t);
void* __real__Znam(std::size_t);
void* __real__ZnwmSt11align_val_t(std::size_t, std::align_val_t);
void* __real__ZnamSt11align_val_t(std::size_t, std::align_val_t);
void __real__ZdlPv(void*);
void __real__ZdaPv(void*);
void __real__ZdlPvm(void*, std::size_t);
void __real__ZdaPvm(void*, std::size_t);
void __real__ZdlPvSt11align_val_t(void*, std::align_val_t);
void __real__ZdaPvSt11align_val_t(void*, std::align_val_t);

void* __wrap_malloc(std::size_t n) {
    return Allocated(), __real_malloc(n);
}
void* __wrap_calloc(std::size_t c, std::size_t n) {
    return Allocated(), __real_calloc(c, n);
}
void* __wrap_realloc(void* p, std::size_t n) {
    return Allocated(), __real_realloc(p, n);
}
void __wrap_free(void* p) {
    Released(p), __real_free(p);
}
void* __wrap__Znwm(std::size_t n) {
    return Allocated(), __real__Znwm(n);
}
void* __wrap__Znam(std::size_t n) {
    return Allocated(), __real__Znam(n);
}
void* __wrap__ZnwmSt11align_val_t(std::size_t n, std::align_val_t a) {
    return Allocated(), __real__ZnwmSt11align_val_t(n, a);
}
void* __wrap__ZnamSt11align_val_t(std::size_t n, std::align_val_t a) {
    return Allocated(), __real__ZnamSt11align_val_t(n, a);
}
void __wrap__ZdlPv(void* p) {
    Released(p), __real__ZdlPv(p);
}
void __wrap__ZdaPv(void* p) {
    Released(p), __real__ZdaPv(p);
}
void __wrap__ZdlPvm(void* p, std::size_t n) {
    Released(p), __real__ZdlPvm(p, n);
}
void __wrap__ZdaPvm(void* p, std::size_t n) {
    Released(p), __real__ZdaPvm(p, n);
}
void __wrap__ZdlPvSt11align_val_t(void* p, std::align_val_t a) {
    Released(p), __real__ZdlPvSt11align_val_t(p, a);
}
void __wrap__ZdaPvSt11align_val_t(void* p, std::align_val_t a) {
    Released(p), __real__ZdaPvSt11align_val_t(p, a);
}
}  // extern "C"

namespace {

struct Counts {
    long allocations;
    long releases;
};

template <class Body>
Counts Count(Body&& body) {
    allocations = 0;
    releases = 0;
    counting = true;
    body();
    counting = false;
    return {allocations.load(), releases.load()};
}

TEST(Allocations, NoneInTheFramePathAfterTheFirstFrame) {
    const CPalette palette = StartUp();
    RunFrame(palette);

    const Counts frames = Count([&] {
        for (int i = 0; i < 300; ++i) RunFrame(palette);
    });
    EXPECT_EQ(frames.allocations, 0) << "heap allocations in 300 frames";
    EXPECT_EQ(frames.releases, 0);
    screen.Close();
}

TEST(Allocations, TheBufferIsSeenAndGivenBack) {
    // The counters do see the program's libraries: the pixel buffer is one allocation,
    // released again by Close, so a screen's life leaves nothing behind.
    CScreen canvas;
    canvas.Init("Kelvarine allocation test", 64, 48);
    const Counts created = Count([&] { canvas.CreateBuffer(); });
    EXPECT_EQ(created.allocations, 1);
    const Counts closed = Count([&] { canvas.Close(); });
    EXPECT_EQ(closed.releases, 1);
}

TEST(Allocations, ASecondBufferReplacesTheFirst) {
    CScreen canvas;
    canvas.Init("Kelvarine allocation test", 64, 48);
    canvas.CreateBuffer();
    const Counts again = Count([&] { canvas.CreateBuffer(); });
    EXPECT_EQ(again.allocations, 1);
    EXPECT_EQ(again.releases, 1) << "the first buffer was not given back";
    canvas.Close();
}

}  // namespace
