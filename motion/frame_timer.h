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

void FrameTimerInit(FrameTimerRecord* timer);
double FrameTimerElapsed(const FrameTimerRecord* timer);
void FrameTimerRestart(FrameTimerRecord* timer);
