#pragma once

#include <cstdint>

// Measures wall-clock time between two points of the frame loop. Prefers the performance
// counter; falls back to the millisecond clock on a machine without one.
struct FrameTimerRecord
{
    int64_t TicksPerSecond;    // source frequency; read only by FrameTimerInit
    float SecondsPerTick;      // 1 / TicksPerSecond, never 0 after init
    uint32_t MillisecondStart; // millisecond clock at the last start (clock source only)
    uint8_t CounterInUse;      // 1: performance counter, 0: millisecond clock
    int64_t CounterStart;      // performance counter at the last start (counter source only)
};

// The program's one timer: initialised at every opening of the render window, read and
// restarted once per frame.
extern FrameTimerRecord FrameTimer;

// Clears the record, chooses the source and takes the start reading.
void FrameTimerInit(FrameTimerRecord* timer);
// Seconds since the last start, from the source chosen at init; negative if the counter
// reads below its start. Does not change the record.
double FrameTimerElapsed(const FrameTimerRecord* timer);
// Takes a new start reading from the same source.
void FrameTimerRestart(FrameTimerRecord* timer);

// The frame rate that a frame of this many seconds gives, rounded to float. Not guarded:
// 0 seconds gives +infinity (the millisecond clock can measure a frame as 0).
float FrameRateFromElapsed(double seconds);
