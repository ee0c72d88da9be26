#include "motion/camera.h"

#include <GL/gl.h>

#include "state/frame_rate.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"

CameraRecord CameraState = CameraStart;
POINT CursorPoint = {0, 0};

void UpdateCamera()
{
    glLoadIdentity();

    // The mouse is read as a relative device: the offset from the centre is this frame's turn.
    // A failed read counts as no movement, so the last frame's offset is not turned by again;
    // the cursor is left where it is and the next good read turns by all of it.
    if (!GetCursorPos(&CursorPoint))
        CursorPoint = {CursorCentreX, CursorCentreY};
    // A cursor found at the centre is not put back: under Wine every SetCursorPos is a round
    // trip to the X server and posts a mouse-move message that costs a pass of the frame loop.
    if (CursorPoint.x != CursorCentreX || CursorPoint.y != CursorCentreY) {
        // HACK: Wine moves the X pointer only when its own record of the cursor differs from
        // the new place. A read made long after the last SetCursorPos goes to the X server and
        // can see a movement before Wine has recorded it; the record then still says (400, 300),
        // the put-back would be skipped and the next frame turn by the same offset again.
        // Placing the cursor where it was read first brings the record up to date.
        SetCursorPos(CursorPoint.x, CursorPoint.y);
        SetCursorPos(CursorCentreX, CursorCentreY);
    }

    // A press of R whose key-up came before this frame resets as a held R does.
    if (TakeKeyPress(KeySlotReset))
        KeyStateTable[KeySlotReset] = 1;
    CameraState = MoveCamera(CameraState, KeyStateTable, CursorPoint.x - CursorCentreX,
                             CursorPoint.y - CursorCentreY, FrameRate);
    KeyStateTable[KeySlotReset] = 0; // one reset per key-down message

    glRotatef(CameraState.Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(CameraState.Yaw, 0.0f, 1.0f, 0.0f);
    glTranslatef(-CameraState.PositionX, -CameraState.PositionY, -CameraState.PositionZ);
}
