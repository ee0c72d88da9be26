#pragma once

#include <cstdint>

// What the fake clock reports, and how often each read was made. A test sets the readings
// before it calls the timer.
struct FakeTimerClockState
{
    int HasCounter;        // result of the frequency query
    int64_t Frequency;     // written by the frequency query, also when it fails
    int64_t Counter;       // performance counter reading
    uint32_t Milliseconds; // millisecond clock reading
    int FrequencyReads;
    int CounterReads;
    int MillisecondReads;
};

extern FakeTimerClockState FakeTimerClock;
