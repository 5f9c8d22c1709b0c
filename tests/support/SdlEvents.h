#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

// A test against SDL's real event queue: SDL's events started and the queue empty before
// each case, SDL shut down after it.
class SdlEventsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_Quit(); }
};
