/*
 * Checks CTimer's conversion from counter ticks to milliseconds, and which clock values it reads
 * when. Most tests assign the shared fakeClock before Start(): Start() and each ElapsedMs() then
 * take the scripted readings in order, so results are exact. RealCounter leaves fakeClock at its
 * default and times a real sleep on SDL's counter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "CSDL.h"
#include "CTimer.h"
#include "FakeClock.h"

namespace {

class TimerTest : public testing::Test {
  protected:
    // Runs after a failed test too, so no script leaks into the next one; RealCounter relies on
    // this.
    void TearDown() override { fakeClock = FakeClock{}; }
    // A reading with the counter at `start` for Start() and at `now` for ElapsedMs().
    static float Reading(std::uint64_t start, std::uint64_t now, std::uint64_t frequency) {
        // A whole new clock per call: no reading or count from an earlier case carries over.
        fakeClock = FakeClock{true, {start, now}, 0, frequency, 0};
        CTimer timer;
        timer.Start();
        return timer.ElapsedMs();
    }
};

// The smallest count whose top bit is set, so a signed 64-bit conversion would turn it negative.
constexpr std::uint64_t k2p63 = std::uint64_t{1} << 63;

TEST_F(TimerTest, ConversionStepByStep) {
    // Each expected value is the exact result of: ticks = now - start (mod 2^64);
    // float(ticks) * 1000.0 in double; divided by double(frequency); rounded to float.
    // The note says what goes wrong if that step is skipped, reordered or done otherwise.
    const struct {
        const char* note;
        std::uint64_t start, now, frequency;
        float expected;
    } cases[] = {
        {"3 counts at 1000 per second", 100, 103, 1000, 3.0f},
        {"1 count at 8 per second", 0, 1, 8, 125.0f},
        {"the counter wrapped: difference modulo 2^64 (in floating point it is negative)",
         UINT64_MAX - 4, 3, 1000, 8.0f},
        {"counter converted after subtracting (converting each first loses the 3)",
         (std::uint64_t{1} << 60), (std::uint64_t{1} << 60) + 3, 1000, 3.0f},
        {"ticks rounded to float first (without it: 49047.246)", 0, 707975688, 14434566,
         49047.2421875f},
        {"ticks converted as unsigned (signed gives a negative time)", 0,
         k2p63 + (std::uint64_t{1} << 40), 1000000000, 9223373062144.0f},
        {"product by 1000 in double (in float: 2129.155)", 0, 4508516, 2117514, 2129.1552734375f},
        {"frequency in double, not float (in float: 0.030735547)", 0, 12979762, 422304594674,
         0.030735544860363007f},
        {"frequency converted as unsigned (signed gives -1000)", 0, k2p63, k2p63, 1000.0f},
        {"quotient in double, rounded once (in float: 504.16418)", 0, 6727606, 13344077,
         504.1642150878906f},
        {"no time has passed", 42, 42, 1000, 0.0f},
    };
    for (const auto& c : cases) {
        // Exact equality on purpose: EXPECT_FLOAT_EQ allows 4 units in the last place, and
        // 49047.246 is just one away from the expected 49047.2421875.
        EXPECT_EQ(Reading(c.start, c.now, c.frequency), c.expected) << c.note;
    }
}

// The second result, 2000 * 1000 / 4000 = 500, needs the last scripted reading, 3000, to repeat; a
// frequency kept from before would give 2000 again.
TEST_F(TimerTest, FrequencyIsReadAtEveryReading) {
    fakeClock = FakeClock{true, {1000, 3000}, 0, 1000, 0};
    CTimer timer;
    timer.Start();
    EXPECT_EQ(timer.ElapsedMs(), 2000.0f);
    fakeClock.frequency = 4000;
    EXPECT_EQ(timer.ElapsedMs(), 500.0f);
    EXPECT_EQ(fakeClock.frequencyReads, 2);
}

// The second result is 50 - 10 = 40; a reading that restarted the timer would give 50 - 20 = 30.
TEST_F(TimerTest, ReadingDoesNotRestart) {
    fakeClock = FakeClock{true, {10, 20, 50}, 0, 1000, 0};
    CTimer timer;
    timer.Start();
    EXPECT_EQ(timer.ElapsedMs(), 10.0f);
    EXPECT_EQ(timer.ElapsedMs(), 40.0f);
}

// After the restart at 25 the result is 30 - 25 = 5; counted from the first start it would be 20.
TEST_F(TimerTest, StartRestarts) {
    fakeClock = FakeClock{true, {10, 20, 25, 30}, 0, 1000, 0};
    CTimer timer;
    timer.Start();
    EXPECT_EQ(timer.ElapsedMs(), 10.0f);
    timer.Start();
    EXPECT_EQ(timer.ElapsedMs(), 5.0f);
}

TEST_F(TimerTest, RealCounter) {
    // SDL's own counter, with SDL's timer started as the program starts it.
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0) << SDL_GetError();
    CTimer timer;
    timer.Start();
    const float first = timer.ElapsedMs();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 50.0f);

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const float slept = timer.ElapsedMs();
    // sleep_for blocks for at least the time asked but may overrun on a busy machine, so there is
    // no upper bound.
    EXPECT_GE(slept, 30.0f);
    EXPECT_GE(slept, first);
    EXPECT_GE(timer.ElapsedMs(), slept) << "reading restarted the timer";
    SDL_Quit();
}

}  // namespace
