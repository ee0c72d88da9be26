#include "motion/frame_timer.h"

#include "motion/timer_clock.h"

// The millisecond clock's fixed tick, used when there is no performance counter.
constexpr int64_t MillisecondTicksPerSecond = 1000;
constexpr float SecondsPerMillisecond = 0.001f;

FrameTimerRecord FrameTimer;

void FrameTimerInit(FrameTimerRecord* timer)
{
    *timer = FrameTimerRecord{};
    if (TimerClockFrequency(&timer->TicksPerSecond)) {
        timer->CounterStart = TimerClockCounter();
        timer->CounterInUse = 1;
        // The only division: every later read multiplies by the tick length.
        timer->SecondsPerTick = (float)(1.0 / (double)timer->TicksPerSecond);
    } else {
        timer->CounterInUse = 0;
        timer->MillisecondStart = TimerClockMilliseconds();
        timer->TicksPerSecond = MillisecondTicksPerSecond;
        timer->SecondsPerTick = SecondsPerMillisecond;
    }
}

double FrameTimerElapsed(const FrameTimerRecord* timer)
{
    if (timer->CounterInUse) {
        // Signed: a counter read below the start gives a negative time.
        int64_t ticks = TimerClockCounter() - timer->CounterStart;
        return (double)ticks * (double)timer->SecondsPerTick;
    }
    // Unsigned modulo 2^32, so an interval across the clock's wrap stays short and positive.
    uint32_t ticks = (uint32_t)(TimerClockMilliseconds() - timer->MillisecondStart);
    return (double)ticks * (double)timer->SecondsPerTick;
}

void FrameTimerRestart(FrameTimerRecord* timer)
{
    if (timer->CounterInUse)
        timer->CounterStart = TimerClockCounter();
    else
        timer->MillisecondStart = TimerClockMilliseconds();
}

float FrameRateFromElapsed(double seconds)
{
    // Deliberately unguarded: a frame that the millisecond clock measures as 0 gives an
    // infinite rate, on which the camera stands still and the overlay writes "inf". The
    // time is not lost, since the next reading starts from the same clock value.
    return (float)(1.0 / seconds);
}
