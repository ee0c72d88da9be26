#pragma once

#include <windows.h>

#include "motion/camera_math.h"

extern CameraRecord CameraState;

// The cursor position read in the last frame, in screen coordinates; the centre when that
// read failed.
extern POINT CursorPoint;

// Puts the camera and the cursor point back to their start values.
void ResetCameraState();

// Moves and turns the camera from the keys, the mouse and the last frame's rate, puts a
// moved cursor back at the centre and loads the view transform into the modelview matrix.
void UpdateCamera();
