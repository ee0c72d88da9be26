#pragma once

#include "motion/camera_math.h"

extern CameraRecord CameraState;

// The cursor position read in the last frame, in screen coordinates; the centre when that
// read failed. A Windows POINT, named here by its record's tag so that this header needs no
// windows.h: a reader of its fields includes windows.h itself.
struct tagPOINT;
extern tagPOINT CursorPoint;

// Moves and turns the camera from the keys, the mouse and the last frame's rate, puts a
// moved cursor back at the centre and loads the view transform into the modelview matrix.
void UpdateCamera();
