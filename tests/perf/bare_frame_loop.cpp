// Frames per second of the bare cube loop: the yardstick for the program's frame loop.
#include <cstdio>

#include "tests/perf/bare_scene.h"
#include "tests/perf/frame_loop_run.h"

static void DrawFrame(void* scene)
{
    DrawBareFrame(static_cast<BareScene*>(scene));
}

int main(int argc, char** argv)
{
    FrameLoopSettings settings = ReadFrameLoopSettings(argc, argv);
    BareScene scene;
    if (!OpenBareScene(&scene, GetModuleHandleA(nullptr)))
        return 1;
    long frames = 0;
    double rate = RunFrameLoop(DrawFrame, &scene, scene.deviceContext, settings, &frames);
    CloseBareScene(&scene);
    std::printf("bare frames_per_second=%.1f frames=%ld\n", rate, frames);
    return 0;
}
