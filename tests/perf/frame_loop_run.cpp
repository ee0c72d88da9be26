/*
 * Measures frame rate in two phases on one performance-counter clock: a warm-up whose frames are
 * discarded, then a counted stretch. The settings read from the command line set the length of
 * each.
 */
#include "tests/perf/frame_loop_run.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/message_pump.h"

FrameLoopSettings ReadFrameLoopSettings(int argc, char** argv)
{
    FrameLoopSettings settings = {0.5, 2.0};
    // Stopping one short of the end guarantees that an option has a value to read; a trailing
    // --seconds keeps its default.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--warmup") == 0)
            settings.warmupSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.countedSeconds = std::atof(argv[i + 1]);
    }
    return settings;
}

static double SecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

double RunFrameLoop(void (*drawFrame)(void* context), void* context, HDC deviceContext,
                    const FrameLoopSettings& settings, long* countedFrames)
{
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool counting = false;
    long frames = 0;
    double elapsed = 0.0;
    for (;;) {
        if (PumpOneMessage(nullptr))
            continue;
        drawFrame(context);
        SwapBuffers(deviceContext);

        if (!counting) {
            if (SecondsSince(start, frequency) >= settings.warmupSeconds) {
                counting = true;
                // The clock restarts after the last warm-up swap, and that frame stays uncounted,
                // so count and time cover the same frames.
                QueryPerformanceCounter(&start);
            }
            continue;
        }
        ++frames;
        elapsed = SecondsSince(start, frequency);
        if (elapsed >= settings.countedSeconds)
            break;
    }
    *countedFrames = frames;
    // Divides by measured time, since the last frame overruns the limit: 120 frames in 2.01 s give
    // 59.7.
    return frames / elapsed;
}
