#include "tests/support/program_state.h"

#include <cstring>

#include <windows.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "app/window_proc.h"
#include "motion/camera.h"
#include "motion/frame_timer.h"
#include "render/font.h"
#include "render/scene.h"
#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"

void ResetProgramState()
{
    // app/: the entry point's instance handle; the render window's mode and pixel format, so
    // that the next opening counts as the first; the window procedure's keys and activity.
    InstanceHandle = nullptr;
    Fullscreen = FullscreenAtStart;
    PixelFormatTemplate = PixelFormatStart;
    std::memset(KeyStateTable, 0, sizeof KeyStateTable);
    std::memset(KeyPressLatch, 0, sizeof KeyPressLatch);
    WindowActive = WindowActiveAtStart;

    // motion/: the frame timer as before the first opening, the camera and the cursor point.
    FrameTimer = FrameTimerRecord{};
    CameraState = CameraStart;
    CursorPoint = POINT{};

    // render/ and the frame rate it writes: the spin, the textures' names, the font's lists
    // and its frame-rate text.
    for (float& angle : SpinAngles)
        angle = 0.0f;
    FrameRate = 0.0f;
    for (uint32_t& name : TextureTable)
        name = 0;
    FontListBase = 0;
    std::memset(FrameRateText, 0, sizeof FrameRateText);
}
