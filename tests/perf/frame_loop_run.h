#pragma once

#include <windows.h>

// How long a frame-rate run lasts: the first frames (shader compiles, first uploads) are
// drawn but not counted.
struct FrameLoopSettings
{
    double warmupSeconds;
    double countedSeconds;
};

// Reads --warmup S and --seconds S; the rest of the arguments are left to the caller.
FrameLoopSettings ReadFrameLoopSettings(int argc, char** argv);

// The program's loop shape without its keys: one waiting message per pass, else one frame
// and a swap. Returns the frames per second of the counted part.
double RunFrameLoop(void (*drawFrame)(void* context), void* context, HDC deviceContext,
                    const FrameLoopSettings& settings, long* countedFrames);
