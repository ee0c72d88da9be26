// Start-up yardstick: window, context, both texture uploads, one frame, one swap, and out.
#include <windows.h>

#include "tests/perf/bare_scene.h"
#include "tests/perf/first_frame_report.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    MarkMilestone("winmain");
    BareScene scene;
    if (!OpenBareScene(&scene, instance))
        return 1;
    MarkMilestone("opened");
    DrawBareFrame(&scene);
    SwapBuffers(scene.deviceContext);
    ReportFirstSwap("bare");
    // Both start-up programs end at their first swap, without a teardown.
    ExitProcess(0);
}
