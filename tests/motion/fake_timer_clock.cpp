/*
 * Answers the timer's clock reads from one shared global record, so time stands still until a test
 * changes a reading.
 */
#include "tests/motion/fake_timer_clock.h"

#include "motion/timer_clock.h"

// Linked in place of the platform clock reads.
FakeTimerClockState FakeTimerClock;

int TimerClockFrequency(int64_t* ticksPerSecond)
{
    // Counted before the result is known, so a query that reports no counter still shows up.
    ++FakeTimerClock.FrequencyReads;
    *ticksPerSecond = FakeTimerClock.Frequency;
    return FakeTimerClock.HasCounter;
}

int64_t TimerClockCounter()
{
    ++FakeTimerClock.CounterReads;
    return FakeTimerClock.Counter;
}

uint32_t TimerClockMilliseconds()
{
    ++FakeTimerClock.MillisecondReads;
    return FakeTimerClock.Milliseconds;
}
