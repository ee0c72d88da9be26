// Frames per second of the program's own frame: RenderFrame (camera, both cubes, timer,
// overlay) and the swap, in a window opened by OpenRenderWindow.
//
//   velmora_frame_loop [--seconds S] [--warmup S] [--without cursor|text|cursor,text]
//
// --without takes per-frame costs away, to see where a gap to the bare loop comes from:
// "cursor" answers the camera's cursor read and re-centring without the window system,
// "text" skips the overlay's glyph lists (its state changes stay).
#include <cstdio>
#include <cstring>

#include <windows.h>
#include <GL/gl.h>

#include "app/render_window.h"
#include "app/win_main.h"
#include "motion/camera_math.h"
#include "render/scene.h"
#include "tests/perf/frame_loop_run.h"
#include "tests/support/import_patch.h"

static BOOL WINAPI CentredCursorPos(LPPOINT point)
{
    point->x = CursorCentreX;
    point->y = CursorCentreY;
    return TRUE;
}

static BOOL WINAPI IgnoredSetCursorPos(int, int)
{
    return TRUE;
}

static void APIENTRY IgnoredCallLists(GLsizei, GLenum, const GLvoid*)
{
}

static void DrawFrame(void*)
{
    RenderFrame();
}

int main(int argc, char** argv)
{
    FrameLoopSettings settings = ReadFrameLoopSettings(argc, argv);
    const char* without = "";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--without") == 0)
            without = argv[i + 1];
    }
    bool withoutCursor = std::strstr(without, "cursor") != nullptr;
    bool withoutText = std::strstr(without, "text") != nullptr;
    if (*without && !withoutCursor && !withoutText) {
        std::fprintf(stderr, "velmora_frame_loop: --without takes cursor, text or cursor,text\n");
        return 2;
    }
    bool patched = true;
    if (withoutCursor) {
        patched = PatchImportAs("user32.dll", "GetCursorPos", &CentredCursorPos) &&
                  PatchImportAs("user32.dll", "SetCursorPos", &IgnoredSetCursorPos);
    }
    if (withoutText)
        patched = patched && PatchImportAs("opengl32.dll", "glCallLists", &IgnoredCallLists);
    if (!patched) {
        std::fprintf(stderr, "velmora_frame_loop: the program does not import what --without replaces\n");
        return 2;
    }

    InstanceHandle = GetModuleHandleA(nullptr);
    if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0))
        return 1;
    long frames = 0;
    double rate = RunFrameLoop(DrawFrame, nullptr, DeviceContext, settings, &frames);
    CloseRenderWindow();
    std::printf("velmora%s%s frames_per_second=%.1f frames=%ld\n", *without ? " without " : "",
                without, rate, frames);
    return 0;
}
