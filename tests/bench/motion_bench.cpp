#include <cstdint>

#include <benchmark/benchmark.h>

#include "motion/camera_math.h"
#include "motion/frame_timer.h"
#include "state/key_state.h"

// One frame's camera update on its longest path: flying forward and backward with a mouse
// turn, so both moves take their sines and cosines.
static void BM_MoveCamera(benchmark::State& state)
{
    uint8_t keys[KeyStateTableSize] = {};
    keys[KeySlotUp] = 1;
    keys[KeySlotRightButton] = 1;
    CameraRecord camera = {-12.5f, 33.0f, 1.0f, 2.0f, 7.0f};
    int offsetX = 3;
    int offsetY = -2;
    float frameRate = 60.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(offsetX);
        benchmark::DoNotOptimize(frameRate);
        camera = MoveCamera(camera, keys, offsetX, offsetY, frameRate);
        offsetX = -offsetX; // swing back and forth so the angles stay in range
        offsetY = -offsetY;
        benchmark::DoNotOptimize(camera);
    }
}
BENCHMARK(BM_MoveCamera);

// The common frame: nothing held, only the mouse turns.
static void BM_MoveCameraTurnOnly(benchmark::State& state)
{
    uint8_t keys[KeyStateTableSize] = {};
    CameraRecord camera = CameraStart;
    int offset = 4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(offset);
        camera = MoveCamera(camera, keys, offset, -offset, 60.0f);
        offset = -offset;
        benchmark::DoNotOptimize(camera);
    }
}
BENCHMARK(BM_MoveCameraTurnOnly);

// A timer read on the host's steady clock: the clock read, one subtraction, one product.
static void BM_FrameTimerElapsed(benchmark::State& state)
{
    FrameTimerRecord timer;
    FrameTimerInit(&timer);
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameTimerElapsed(&timer));
}
BENCHMARK(BM_FrameTimerElapsed);

// The frame's own use: read, turn into the rate, restart at once.
static void BM_FrameTimerReadAndRestart(benchmark::State& state)
{
    FrameTimerRecord timer;
    FrameTimerInit(&timer);
    for (auto _ : state) {
        float rate = FrameRateFromElapsed(FrameTimerElapsed(&timer));
        FrameTimerRestart(&timer);
        benchmark::DoNotOptimize(rate);
    }
}
BENCHMARK(BM_FrameTimerReadAndRestart);
