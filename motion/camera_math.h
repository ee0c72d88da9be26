#pragma once

#include <cstdint>

// The free-flight camera's five values, in degrees and world units.
struct CameraRecord
{
    float Pitch; // positive looks down, kept within -90..90
    float Yaw;   // positive turns right, never wrapped
    float PositionX;
    float PositionY;
    float PositionZ;
};

constexpr CameraRecord CameraStart = {0.0f, 0.0f, 0.0f, 0.0f, 7.0f};

// One frame of camera motion: reset, move along the line of sight by the step that
// frameRate gives, then turn by the keys or by the cursor offset from the centre.
// keys is the key table (state/key_state.h); the caller clears the R slot afterwards.
// The step is the speed divided by frameRate; on a frame whose rate is not a finite
// positive number (0 before the first timed frame, infinite after a frame measured as
// taking no time) the camera does not move, but it still turns.
CameraRecord MoveCamera(CameraRecord camera, const uint8_t* keys, int cursorOffsetX,
                        int cursorOffsetY, float frameRate);
