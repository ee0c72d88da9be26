// Start-up yardstick: window, context, both texture uploads, one frame, one swap, and out.
// Built a second time with BARE_LOADS_WINMM: the same, importing the multimedia clock's DLL
// as the program does, to show what loading that DLL costs at start-up.
#include <windows.h>
#ifdef BARE_LOADS_WINMM
#include <mmsystem.h>
#endif

#include "tests/perf/bare_scene.h"
#include "tests/perf/first_frame_report.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
#ifdef BARE_LOADS_WINMM
    timeGetTime();
#endif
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
