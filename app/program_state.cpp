/*
 * Forwards to one reset per module and holds no state itself, so a module that gains program-wide
 * variables must be reached from here too.
 */
#include "app/program_state.h"

#include "app/render_window.h"
#include "app/win_main.h"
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
