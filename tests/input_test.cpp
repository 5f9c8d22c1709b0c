#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CInput.h"
#include "SdlEvents.h"

namespace {

// CInput against SDL's real event queue, fed with SDL_PushEvent.
class InputTest : public SdlEventsTest {
  protected:
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event Event(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        return event;
    }
    static SDL_Event Motion(int x, int y) {
        SDL_Event event = Event(SDL_MOUSEMOTION);
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    // Events still waiting, SDL's own bookkeeping markers left aside.
    static int Waiting() {
        SDL_PumpEvents();
        SDL_Event events[64];
        const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        int real = 0;
        for (int i = 0; i < count; ++i) real += events[i].type != SDL_POLLSENTINEL;
        return real;
    }
};

TEST_F(InputTest, GlobalStartsAtOriginWithoutQuit) {
    EXPECT_EQ(input.mouseX, 0);
    EXPECT_EQ(input.mouseY, 0);
    EXPECT_FALSE(input.QuitRequested());
}

TEST_F(InputTest, EachEventKind) {
    SDL_Event button = Event(SDL_MOUSEBUTTONDOWN);
    button.button.x = 99;
    button.button.y = 98;
    SDL_Event window = Event(SDL_WINDOWEVENT);
    window.window.event = SDL_WINDOWEVENT_CLOSE;
    const struct {
        const char* name;
        SDL_Event event;
        int mouseX, mouseY;
        bool quit;
    } cases[] = {
        {"quit request", Event(SDL_QUIT), 7, 8, true},
        {"pointer motion", Motion(123, 45), 123, 45, false},
        {"pointer motion outside the window", Motion(-5, 500), -5, 500, false},
        {"key press is dropped", Event(SDL_KEYDOWN), 7, 8, false},
        {"button press does not move the pointer", button, 7, 8, false},
        {"window close event alone is not the quit request", window, 7, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh queue: SDL ends each poll cycle with a marker that a later poll meets
        // (and reports as "no event") before anything pushed after it.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        CInput in;
        in.mouseX = 7;
        in.mouseY = 8;
        Push(c.event);
        in.Poll();
        EXPECT_EQ(in.mouseX, c.mouseX);
        EXPECT_EQ(in.mouseY, c.mouseY);
        EXPECT_EQ(in.QuitRequested(), c.quit);
        EXPECT_EQ(Waiting(), 0) << "the event was not taken from the queue";
    }
}

TEST_F(InputTest, AtMostOneEventPerPoll) {
    CInput in;
    Push(Motion(1, 2));
    Push(Event(SDL_KEYDOWN));
    Push(Motion(3, 4));
    Push(Event(SDL_QUIT));
    ASSERT_EQ(Waiting(), 4);

    in.Poll();
    EXPECT_EQ(std::vector<int>({in.mouseX, in.mouseY}), std::vector<int>({1, 2}));
    EXPECT_EQ(Waiting(), 3);
    in.Poll();
    EXPECT_EQ(Waiting(), 2);
    in.Poll();
    EXPECT_EQ(std::vector<int>({in.mouseX, in.mouseY}), std::vector<int>({3, 4}));
    EXPECT_FALSE(in.QuitRequested());
    in.Poll();
    EXPECT_TRUE(in.QuitRequested());
    EXPECT_EQ(Waiting(), 0);
}

TEST_F(InputTest, EmptyQueueChangesNothing) {
    CInput in;
    in.mouseX = 11;
    in.mouseY = 12;
    for (int i = 0; i < 3; ++i) in.Poll();
    EXPECT_EQ(in.mouseX, 11);
    EXPECT_EQ(in.mouseY, 12);
    EXPECT_FALSE(in.QuitRequested());
}

TEST_F(InputTest, QuitStaysSet) {
    CInput in;
    Push(Event(SDL_QUIT));
    Push(Motion(5, 6));
    in.Poll();
    in.Poll();
    in.Poll();
    EXPECT_TRUE(in.QuitRequested());
    EXPECT_EQ(in.mouseX, 5);
}

TEST_F(InputTest, DelaySleepsAtLeastTheTimeAsked) {
    CInput in;
    const auto before = std::chrono::steady_clock::now();
    in.Delay(30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

}  // namespace
