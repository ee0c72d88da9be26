/*
 * Reads the Windows clocks as raw ticks, from which the frame timer takes differences.
 */
#include "motion/timer_clock.h"

#include <windows.h>
#include <mmsystem.h>

int TimerClockFrequency(int64_t* ticksPerSecond)
{
    LARGE_INTEGER frequency = {};
    BOOL found = QueryPerformanceFrequency(&frequency);
    *ticksPerSecond = frequency.QuadPart;
    return found ? 1 : 0;
}

int64_t TimerClockCounter()
{
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

uint32_t TimerClockMilliseconds()
{
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return timeGetTime();
}
