// A screen's life from Init to Close, counted in SDL's own allocations.
#include <SDL.h>
#include <gtest/gtest.h>

#include "CScreen.h"
#include "Picture.h"
#include "SdlHeap.h"

namespace {

TEST(ScreenLife, CloseShutsSdlDownLeavesNothingOpenAndASecondCloseDoesNothing) {
    for (const bool buffer : {true, false}) {
        SCOPED_TRACE(buffer ? "with a buffer" : "without a buffer");
        CScreen screen;
        screen.Init("Kelvarine lifecycle test", 64, 48);
        if (buffer) screen.CreateBuffer();
        ASSERT_NE(SDL_WasInit(0), 0u);
        screen.Close();
        EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL still runs after Close";
        EXPECT_EQ(screen.window, nullptr);
        EXPECT_EQ(screen.renderer, nullptr);
        EXPECT_EQ(screen.texture, nullptr);
        EXPECT_EQ(screen.pixels, nullptr);
        // Someone else starts SDL now; the closed screen must not shut it down again.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        screen.Close();
        EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u) << "the second Close shut SDL down";
        SDL_Quit();
    }
}

TEST(ScreenLife, ANeverOpenedScreenClosesToNothing) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    CScreen screen;
    screen.Close();
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    SDL_Quit();
}

TEST(ScreenLife, ASecondCreateBufferReplacesTheFirst) {
    CScreen screen;
    screen.Init("Kelvarine lifecycle test", 64, 48);
    screen.CreateBuffer();
    const std::size_t withOne = sdlheap::Live();
    for (int i = 0; i < 3; ++i) {
        screen.Clear(CColor(10, 20, 30, 255));
        screen.CreateBuffer();
        EXPECT_EQ(sdlheap::Live(), withOne) << "SDL blocks after CreateBuffer " << i + 2;
    }
    // The new buffer is a fresh one: every pixel 0x00000000, and it reaches the window.
    EXPECT_TRUE(EveryPixel(
        64, 48, [&](int x, int y) { return screen.GetPixel(x, y).Word(); },
        [](int, int) { return 0x00000000u; }));
    screen.Present();
    screen.Close();
}

}  // namespace
