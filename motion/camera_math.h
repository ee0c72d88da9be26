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

// Key slots (Windows virtual-key codes) that the camera reads.
constexpr int KeySlotLeftButton = 0x01;
constexpr int KeySlotRightButton = 0x02;
constexpr int KeySlotShift = 0x10;
constexpr int KeySlotPageUp = 0x21;
constexpr int KeySlotPageDown = 0x22;
constexpr int KeySlotLeft = 0x25;
constexpr int KeySlotUp = 0x26;
constexpr int KeySlotRight = 0x27;
constexpr int KeySlotDown = 0x28;
constexpr int KeySlotReset = 0x52; // R

constexpr CameraRecord CameraStart = {0.0f, 0.0f, 0.0f, 0.0f, 7.0f};
constexpr int CursorCentreX = 400;
constexpr int CursorCentreY = 300;

// One frame of camera motion: reset, move along the line of sight by the step that
// frameRate gives, then turn by the keys or by the cursor offset from the centre.
// keys is the 256-slot key table; the caller clears the R slot afterwards.
CameraRecord MoveCamera(CameraRecord camera, const uint8_t* keys, int cursorOffsetX,
                        int cursorOffsetY, float frameRate);
