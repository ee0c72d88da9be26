#include "motion/timer_clock.h"

#include <chrono>

// The frame timer's clock reads on the build machine, for the benchmark.
using HostClock = std::chrono::steady_clock;

int TimerClockFrequency(int64_t* ticksPerSecond)
{
    *ticksPerSecond = (int64_t)(HostClock::period::den / HostClock::period::num);
    return 1;
}

int64_t TimerClockCounter()
{
    return (int64_t)HostClock::now().time_since_epoch().count();
}

uint32_t TimerClockMilliseconds()
{
    auto now = HostClock::now().time_since_epoch();
    return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}
