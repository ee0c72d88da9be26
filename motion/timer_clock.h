#pragma once

#include <cstdint>

// The three clock reads of the frame timer. The program links the platform versions
// (timer_clock.cpp); the native tests link a fake clock in their place.

// Writes the performance counter's frequency; returns non-zero when there is a counter.
int TimerClockFrequency(int64_t* ticksPerSecond);
int64_t TimerClockCounter();
uint32_t TimerClockMilliseconds();
