#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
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

// A reading is the exact time, ticks * 1000 / frequency ms with ticks = now - start
// (modulo 2^64), rounded to a float, give or take what the tick count loses on its way
// through a float, which keeps 24 significant bits:
//   |reading - exact| <= half a float step at the reading
//                        + |float(ticks) - ticks| * 1000 / frequency.
// The exact time is worked out in long double (64 significant bits on x86), and a reading
// may miss the bound by the double arithmetic's own rounding.
::testing::AssertionResult NearTheExactTime(std::uint64_t start, std::uint64_t now,
                                            std::uint64_t frequency, float reading) {
    const std::uint64_t ticks = now - start;
    const long double exact = static_cast<long double>(ticks) * 1000 / frequency;
    const long double lost =
        std::fabs(static_cast<long double>(static_cast<float>(ticks)) - ticks) * 1000 / frequency;
    const long double step =
        std::nextafter(std::fabs(reading), std::numeric_limits<float>::infinity()) -
        std::fabs(reading);
    const long double bound = step / 2 + lost + exact * 0x1p-50L;
    if (std::fabs(reading - exact) <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "start " << start << ", now " << now << ", frequency " << frequency << ": read "
           << std::setprecision(12) << reading << " ms, exactly " << exact << " ms, more than "
           << bound << " off";
}

TEST_F(TimerTest, ReadingIsTheExactTimeToAFloat) {
    // The cases that go wrong when a step is done otherwise, and the examples that come out
    // exactly.
    const struct {
        const char* note;
        std::uint64_t start, now, frequency;
    } cases[] = {
        {"3 counts at 1000 per second", 100, 103, 1000},
        {"1 count at 8 per second", 0, 1, 8},
        {"the counter wrapped: difference modulo 2^64", UINT64_MAX - 4, 3, 1000},
        {"counter converted after subtracting", std::uint64_t{1} << 60,
         (std::uint64_t{1} << 60) + 3, 1000},
        {"more ticks than a float holds", 0, 707975688, 14434566},
        {"ticks converted as unsigned", 0, k2p63 + (std::uint64_t{1} << 40), 1000000000},
        {"a product that a float would round", 0, 4508516, 2117514},
        {"a frequency that a float would round", 0, 12979762, 422304594674},
        {"frequency converted as unsigned", 0, k2p63, k2p63},
        {"a quotient that a float would round twice", 0, 6727606, 13344077},
        {"no time has passed", 42, 42, 1000},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(
            NearTheExactTime(c.start, c.now, c.frequency, Reading(c.start, c.now, c.frequency)))
            << c.note;
    EXPECT_EQ(Reading(100, 103, 1000), 3.0f);
    EXPECT_EQ(Reading(0, 1, 8), 125.0f);

    // Counters, differences and frequencies of every size, from a fixed seed.
    std::mt19937_64 random(20260103);
    int wrong = 0;
    for (int i = 0; i < 100000 && wrong < 5; ++i) {
        const std::uint64_t start = random();
        const std::uint64_t ticks = random() >> (random() % 64);
        const std::uint64_t frequency = (random() >> (random() % 64)) | 1;
        const ::testing::AssertionResult near = NearTheExactTime(
            start, start + ticks, frequency, Reading(start, start + ticks, frequency));
        if (!near) ++wrong;
        EXPECT_TRUE(near);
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
