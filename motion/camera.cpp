#include "motion/camera.h"

#include <GL/gl.h>

#include "motion/frame_rate.h"
#include "motion/key_state.h"
#include "motion/screen_geometry.h"

CameraRecord CameraState = CameraStart;
POINT CursorPoint = {0, 0};

void ResetCameraState()
{
    CameraState = CameraStart;
    CursorPoint = {0, 0};
}

void UpdateCamera()
{
    glLoadIdentity();

    // The mouse is read as a relative device: the offset from the centre is this frame's turn.
    GetCursorPos(&CursorPoint);
    SetCursorPos(CursorCentreX, CursorCentreY);

    CameraState = MoveCamera(CameraState, KeyStateTable, CursorPoint.x - CursorCentreX,
                             CursorPoint.y - CursorCentreY, FrameRate);
    KeyStateTable[KeySlotReset] = 0; // one reset per key-down message

    glRotatef(CameraState.Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(CameraState.Yaw, 0.0f, 1.0f, 0.0f);
    glTranslatef(-CameraState.PositionX, -CameraState.PositionY, -CameraState.PositionZ);
}
