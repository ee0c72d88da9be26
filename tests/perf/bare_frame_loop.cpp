// Frames per second of the bare cube loop: the yardstick for the program's frame loop.
//
//   bare_frame_loop [--seconds S] [--warmup S] [--cursor]
//
// --cursor adds the one cursor read per frame that the program's camera needs.
#include <cstdio>
#include <cstring>

#include "tests/perf/bare_scene.h"
#include "tests/perf/frame_loop_run.h"

static void DrawFrame(void* scene)
{
    DrawBareFrame(static_cast<BareScene*>(scene));
}

static void DrawFrameReadingCursor(void* scene)
{
    ReadBareCursor();
    DrawBareFrame(static_cast<BareScene*>(scene));
}

int main(int argc, char** argv)
{
    FrameLoopSettings settings = ReadFrameLoopSettings(argc, argv);
    bool cursor = false;
    for (int i = 1; i < argc; ++i)
        cursor = cursor || std::strcmp(argv[i], "--cursor") == 0;
    BareScene scene;
    if (!OpenBareScene(&scene, GetModuleHandleA(nullptr)))
        return 1;
    long frames = 0;
    double rate = RunFrameLoop(cursor ? DrawFrameReadingCursor : DrawFrame, &scene,
                               scene.deviceContext, settings, &frames);
    CloseBareScene(&scene);
    std::printf("bare%s frames_per_second=%.1f frames=%ld\n", cursor ? "+cursor" : "", rate,
                frames);
    return 0;
}
