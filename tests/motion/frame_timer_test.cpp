#include "motion/frame_timer.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "tests/motion/fake_timer_clock.h"

// The float 0.001 widened to double: the millisecond clock's tick.
constexpr double MillisecondTick = 0.0010000000474974513;

class FrameTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { FakeTimerClock = FakeTimerClockState{}; }

    void OnCounter(int64_t frequency, int64_t reading)
    {
        FakeTimerClock.HasCounter = 1;
        FakeTimerClock.Frequency = frequency;
        FakeTimerClock.Counter = reading;
    }

    void OnMilliseconds(uint32_t reading)
    {
        FakeTimerClock.HasCounter = 0;
        FakeTimerClock.Frequency = 0;
        FakeTimerClock.Milliseconds = reading;
    }

    FrameTimerRecord timer{};
};

TEST_F(FrameTimerTest, InitOnCounterTakesItsFrequencyAndStart)
{
    OnCounter(3579545, 123456789012);
    FakeTimerClock.Milliseconds = 4242;
    FrameTimerInit(&timer);

    EXPECT_EQ(timer.TicksPerSecond, 3579545);
    EXPECT_EQ(timer.SecondsPerTick, 2.793651106003381e-07f); // 1 / 3579545 as a float
    EXPECT_EQ(timer.CounterInUse, 1);
    EXPECT_EQ(timer.CounterStart, 123456789012);
    EXPECT_EQ(timer.MillisecondStart, 0u);
    EXPECT_EQ(FakeTimerClock.FrequencyReads, 1);
    EXPECT_EQ(FakeTimerClock.CounterReads, 1);
    EXPECT_EQ(FakeTimerClock.MillisecondReads, 0);

    // A counter at a CPU-like frequency, more digits than a float holds: the reciprocal is
    // taken in double and only then rounded.
    OnCounter(2533330001, 0);
    FrameTimerInit(&timer);
    EXPECT_EQ(timer.SecondsPerTick, 3.9473735391482023e-10f);
}

TEST_F(FrameTimerTest, InitWithoutCounterFallsBackToMilliseconds)
{
    OnMilliseconds(4242);
    FakeTimerClock.Frequency = 77; // a failed query may leave anything behind
    FakeTimerClock.Counter = 555;
    FrameTimerInit(&timer);

    EXPECT_EQ(timer.TicksPerSecond, 1000);
    EXPECT_EQ(timer.SecondsPerTick, 0.001f);
    EXPECT_EQ(timer.CounterInUse, 0);
    EXPECT_EQ(timer.MillisecondStart, 4242u);
    EXPECT_EQ(timer.CounterStart, 0);
    EXPECT_EQ(FakeTimerClock.CounterReads, 0);
    EXPECT_EQ(FakeTimerClock.MillisecondReads, 1);
}

TEST_F(FrameTimerTest, SecondInitClearsTheRecord)
{
    OnCounter(1024, 5000);
    FrameTimerInit(&timer);
    OnMilliseconds(777);
    FrameTimerInit(&timer);
    EXPECT_EQ(timer.CounterStart, 0);
    EXPECT_EQ(timer.CounterInUse, 0);
    EXPECT_EQ(timer.TicksPerSecond, 1000);

    OnCounter(1024, 9000);
    FrameTimerInit(&timer);
    EXPECT_EQ(timer.MillisecondStart, 0u);
    EXPECT_EQ(timer.CounterInUse, 1);
    EXPECT_EQ(timer.SecondsPerTick, 1.0f / 1024);
    EXPECT_EQ(timer.CounterStart, 9000);
}

TEST_F(FrameTimerTest, NoTickGivesExactlyZero)
{
    OnCounter(3579545, 987654321);
    FrameTimerInit(&timer);
    EXPECT_EQ(FrameTimerElapsed(&timer), 0.0);

    OnMilliseconds(0xFFFFFFFFu);
    FrameTimerInit(&timer);
    EXPECT_EQ(FrameTimerElapsed(&timer), 0.0);
}

// A reading is the ticks since the start times the tick length as a float, not the ticks over
// the frequency: the float's rounding shows in the result.
TEST_F(FrameTimerTest, CounterTicksTimesTheFloatTickLength)
{
    struct Case
    {
        int64_t frequency;
        int64_t start, reading;
        double seconds;
    };
    static const Case cases[] = {
        {1024, 1000000, 1000000 + 512, 0.5}, // a tick length a float holds exactly
        // 10 MHz, the usual counter on current Windows: 166667 * float(1e-7).
        {10000000, 0, 166667, 0.01666670019476868},
        {3, 10, 13, 1.0000000298023224}, // a third as a float: 3 ticks are not a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz");
        OnCounter(c.frequency, c.start);
        FrameTimerInit(&timer);
        FakeTimerClock.Counter = c.reading;
        EXPECT_EQ(FrameTimerElapsed(&timer), c.seconds);
    }
}

TEST_F(FrameTimerTest, CounterBelowItsStartGivesNegativeTime)
{
    OnCounter(1024, 1000);
    FrameTimerInit(&timer);
    FakeTimerClock.Counter = 900;
    EXPECT_EQ(FrameTimerElapsed(&timer), -100.0 / 1024);
}

TEST_F(FrameTimerTest, MillisecondResultsAreWholeMillisecondsOfTheFloatTick)
{
    struct Case
    {
        uint32_t start;
        uint32_t reading;
        double milliseconds;
    };
    static const Case cases[] = {
        {1000, 1001, 1},         // the clock's resolution
        {5000, 5016, 16},        // a 60 Hz frame
        {0, 1000, 1000},         // one second: not exactly 1.0
        {0xFFFFFFF0u, 0x10, 32}, // across the wrap: still a short interval
        {0xFFFFFFFFu, 0, 1},     // the wrap itself
        {1, 0, 4294967295.0},    // a reading just below the start: a whole cycle
    };
    for (const Case& c : cases) {
        OnMilliseconds(c.start);
        FrameTimerInit(&timer);
        FakeTimerClock.Milliseconds = c.reading;
        EXPECT_EQ(FrameTimerElapsed(&timer), c.milliseconds * MillisecondTick)
            << c.start << " to " << c.reading;
    }
    OnMilliseconds(0xFFFFFFF0u);
    FrameTimerInit(&timer);
    FakeTimerClock.Milliseconds = 0x10;
    EXPECT_EQ(FrameTimerElapsed(&timer), 0.03200000151991844);
}

TEST_F(FrameTimerTest, RestartTakesANewStartFromTheSameSource)
{
    OnMilliseconds(100);
    FrameTimerInit(&timer);
    FrameTimerRecord before = timer;

    // A counter that turns up later is not used until the next init.
    OnCounter(1024, 777);
    FakeTimerClock.Milliseconds = 150;
    FrameTimerRestart(&timer);
    EXPECT_EQ(timer.CounterInUse, 0);
    EXPECT_EQ(timer.MillisecondStart, 150u);
    EXPECT_EQ(timer.CounterStart, 0);
    EXPECT_EQ(timer.SecondsPerTick, before.SecondsPerTick);
    EXPECT_EQ(timer.TicksPerSecond, before.TicksPerSecond);
    FakeTimerClock.Milliseconds = 166;
    EXPECT_EQ(FrameTimerElapsed(&timer), 16 * MillisecondTick);
    EXPECT_EQ(FakeTimerClock.CounterReads, 0);
    EXPECT_EQ(FakeTimerClock.FrequencyReads, 1);

    OnCounter(1024, 2000);
    FrameTimerInit(&timer);
    FakeTimerClock.HasCounter = 0;
    FakeTimerClock.Counter = 2512;
    FrameTimerRestart(&timer);
    EXPECT_EQ(timer.CounterInUse, 1);
    EXPECT_EQ(timer.CounterStart, 2512);
    EXPECT_EQ(timer.MillisecondStart, 0u);
    FakeTimerClock.Counter = 3536;
    EXPECT_EQ(FrameTimerElapsed(&timer), 1.0);
}

TEST(FrameRateFromElapsedTest, IsTheReciprocalAsAFloat)
{
    EXPECT_EQ(FrameRateFromElapsed(0.5), 2.0f);
    EXPECT_EQ(FrameRateFromElapsed(0.016), 62.5f);
    EXPECT_EQ(FrameRateFromElapsed(16 * MillisecondTick), 62.4999962f);
    EXPECT_EQ(FrameRateFromElapsed(-0.1), -10.0f);
}

TEST(FrameRateFromElapsedTest, AFrameOfNoTimeGivesAnInfiniteRate)
{
    EXPECT_EQ(FrameRateFromElapsed(0.0), std::numeric_limits<float>::infinity());
}
