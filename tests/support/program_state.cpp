/*
 * Calls eight module resets in turn and releases nothing itself, which is why StartRow closes
 * leftovers before the state is reset.
 */
#include "tests/support/program_state.h"

#include "app/entry_state.h"
#include "app/render_window.h"
#include "app/window_proc.h"
#include "motion/camera.h"
#include "motion/frame_timer.h"
#include "render/font.h"
#include "render/scene.h"
#include "render/textures.h"

void ResetProgramState()
{
    ResetEntryState();
    ResetRenderWindowState();
    ResetInputState();
    ResetFrameTimerState();
    ResetCameraState();
    ResetSceneState();
    ResetTextureState();
    ResetFontState();
}
