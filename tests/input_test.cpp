// CInput against SDL's real event queue, in this process and without a display: each kind
// of event, the events that own memory, a queue too full to take the close request, and
// the life of its watching.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CInput.h"
#include "SdlEvents.h"
#include "SdlHeap.h"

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
    // Pushes an event of `type`: SDL_PushEvent's result, 1 when the queue took it.
    static int Offer(Uint32 type) {
        SDL_Event event = Event(type);
        return SDL_PushEvent(&event);
    }
    // Pushes pointer motion until the queue refuses it; how many it took.
    static int Fill() {
        int queued = 0;
        while (Offer(SDL_MOUSEMOTION) == 1) ++queued;
        return queued;
    }
    // A quit request that the watcher alone can see: pushed, then thrown away unread.
    static void PushUnseenQuit() {
        Push(Event(SDL_QUIT));
        SDL_FlushEvent(SDL_QUIT);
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
#if SDL_VERSION_ATLEAST(2, 0, 18)  // the first SDL with poll sentinels
        for (int i = 0; i < count; ++i) real += events[i].type != SDL_POLLSENTINEL;
#else
        real = count;
#endif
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

// The events that carry memory of SDL's: CInput gives every such block back when it takes
// the event.
class InputOwnedPayloadTest : public SdlEventsTest {};

// Whether this SDL takes the events that carry memory when a program pushes them.
// sdl2-compat (SDL 2's interface on SDL 3, which it loads into the process) does not: a
// pushed drop ends inside SDL, and a pushed extended editing event comes back garbled.
// There drop_test's real drop covers the program's side of drops.
bool TakesPushedDrops() {
    void* sdl3 = dlopen("libSDL3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (sdl3 == nullptr) return true;
    dlclose(sdl3);
    return false;
}

TEST_F(InputOwnedPayloadTest, EveryEventThatOwnsMemoryGivesItBack) {
    if (!TakesPushedDrops())
        GTEST_SKIP() << "this SDL (sdl2-compat) does not take pushed events that carry memory";
    const struct {
        const char* name;
        Uint32 type;
        bool owned;  // whether the event's string is the receiver's to free
    } cases[] = {
        {"dropped file", SDL_DROPFILE, true},
        {"dropped text", SDL_DROPTEXT, true},
#if SDL_VERSION_ATLEAST(2, 0, 22)  // the first SDL with extended editing events
        {"extended editing text", SDL_TEXTEDITING_EXT, true},
#endif
        {"user event data is the pusher's", SDL_USEREVENT, false},
    };
    CInput in;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char* payload = SDL_strdup("/tmp/kelvarine dropped.txt");
        ASSERT_TRUE(sdlheap::IsLive(payload));
        SDL_Event event{};
        event.type = c.type;
        if (c.type == SDL_USEREVENT)
            event.user.data1 = payload;
        else if (c.type == SDL_DROPFILE || c.type == SDL_DROPTEXT)
            event.drop.file = payload;
#if SDL_VERSION_ATLEAST(2, 0, 22)
        else if (c.type == SDL_TEXTEDITING_EXT)
            event.editExt.text = payload;
#endif
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        in.Poll();
        EXPECT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) << "not taken";
        EXPECT_EQ(sdlheap::IsLive(payload), !c.owned)
            << (c.owned ? "the payload was not given back" : "the payload was freed");
        if (!c.owned) SDL_free(payload);
    }
}

// CInput against SDL's real queue filled to the brim by the test itself.
class InputFullQueueTest : public InputTest {};

TEST_F(InputFullQueueTest, AQuitTheFullQueueRefusesEndsAtTheNextPoll) {
    CInput in;
    in.StartWatching();
    EXPECT_GT(Fill(), 60000);
    ASSERT_LT(Offer(SDL_QUIT), 1) << "the full queue took the quit request";
    EXPECT_FALSE(in.QuitRequested());
    in.Poll();
    EXPECT_TRUE(in.QuitRequested());
}

TEST_F(InputFullQueueTest, AQueuedQuitKeepsItsPlace) {
    CInput in;
    in.StartWatching();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(Offer(SDL_MOUSEMOTION), 1);
    ASSERT_EQ(Offer(SDL_QUIT), 1);
    // The queue fills up behind the quit; a second quit is refused but one is waiting.
    Fill();
    ASSERT_LT(Offer(SDL_QUIT), 1);
    for (int i = 0; i < 500; ++i) {
        in.Poll();
        ASSERT_FALSE(in.QuitRequested()) << "after " << i + 1 << " polls";
    }
    in.Poll();
    EXPECT_TRUE(in.QuitRequested());
}

TEST_F(InputFullQueueTest, OtherEventsTheFullQueueRefusesChangeNothing) {
    CInput in;
    in.StartWatching();
    Fill();
    ASSERT_LT(Offer(SDL_KEYDOWN), 1);
    ASSERT_LT(Offer(SDL_WINDOWEVENT), 1);
    for (int i = 0; i < 3; ++i) in.Poll();
    EXPECT_FALSE(in.QuitRequested());
}

// The watching's life: from StartWatching to StopWatching or the CInput's end, within the
// life of SDL's events it was started in.
class InputWatcherTest : public InputTest {};

TEST_F(InputWatcherTest, SeesAQuitThatNoPollCouldTake) {
    CInput in;
    in.StartWatching();
    PushUnseenQuit();
    in.Poll();
    EXPECT_TRUE(in.QuitRequested());
}

TEST_F(InputWatcherTest, StoppedOnceHoweverOftenStarted) {
    // Started twice, stopped once: nothing is left watching, and polling does not start
    // it again.
    CInput in;
    in.StartWatching();
    in.StartWatching();
    in.StopWatching();
    PushUnseenQuit();
    for (int i = 0; i < 3; ++i) in.Poll();
    EXPECT_FALSE(in.QuitRequested()) << "still watching after StopWatching";
    in.StartWatching();
    PushUnseenQuit();
    in.Poll();
    EXPECT_TRUE(in.QuitRequested()) << "not watching again after a second StartWatching";
}

TEST_F(InputWatcherTest, NothingReachesACInputOnceDestroyed) {
    // The CInput's own bytes, kept after its end and filled with a pattern, so that a
    // watcher left registered shows as a write into them (and under ASan as one into
    // memory whose object has ended).
    alignas(CInput) unsigned char storage[sizeof(CInput)];
    CInput* in = new (storage) CInput;
    in->StartWatching();
    in->~CInput();
    std::memset(storage, 0xA5, sizeof storage);
    PushUnseenQuit();
    Push(Motion(3, 4));
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char byte) {
        return byte == 0xA5;
    })) << "an event pushed after its end was written into the destroyed CInput";
}

TEST_F(InputWatcherTest, WatchesAgainWhenStartedAgainAfterSdlsEventsStopped) {
    // SDL forgets its watchers whenever its events stop: when SDL shuts down, and when
    // only the events subsystem does.
    const struct {
        const char* name;
        void (*stop)();
    } stops[] = {
        {"SDL shut down", [] { SDL_Quit(); }},
        {"the events subsystem alone shut down", [] { SDL_QuitSubSystem(SDL_INIT_EVENTS); }},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        CInput in;
        in.StartWatching();
        for (int restart = 1; restart <= 2; ++restart) {
            SCOPED_TRACE("restart " + std::to_string(restart));
            stop.stop();
            ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u) << "SDL's events still run";
            ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
            in.StartWatching();
            PushUnseenQuit();
            in.Poll();
            EXPECT_TRUE(in.QuitRequested()) << "the quit request passed unseen";
            in.quit = false;
        }
    }
}

TEST_F(InputWatcherTest, TwoInputsBothWatch) {
    // One watcher of each, and each goes on watching across the polls of the other.
    CInput first;
    CInput second;
    first.StartWatching();
    second.StartWatching();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PushUnseenQuit();
        first.Poll();
        second.Poll();
        EXPECT_TRUE(first.QuitRequested());
        EXPECT_TRUE(second.QuitRequested());
        first.quit = second.quit = false;
    }
}

}  // namespace
