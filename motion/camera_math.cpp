#include "motion/camera_math.h"

#include <cmath>
#include <limits>

#include "state/key_state.h"

constexpr float FlightSpeed = 25.0f;    // units per second
constexpr float SlowFlightSpeed = 5.0f; // units per second, while Shift is held
constexpr float DegreesToRadians = 0.017453292f;
constexpr float MouseTurnPerPixel = 0.1f; // degrees per pixel of cursor offset
constexpr float KeyTurnPerFrame = 1.0f;   // degrees
constexpr float PitchLimit = 90.0f;       // degrees, either way

static bool Held(const uint8_t* keys, int slot)
{
    return keys[slot] != 0;
}

// Only a measured rate gives a step: 0 (the first frame of the run) would make it
// infinite, and a negative or NaN rate would send the camera the wrong way or nowhere.
static bool MeasuredRate(float frameRate)
{
    return frameRate > 0.0f && frameRate <= std::numeric_limits<float>::max();
}

// Moves by step along the line of sight (direction +1) or against it (-1).
static void Fly(CameraRecord* camera, double step, double direction)
{
    double y = (double)camera->Yaw * (double)DegreesToRadians;
    double p = (double)camera->Pitch * (double)DegreesToRadians;
    float c = (float)std::cos(p);
    double s = direction * step;
    camera->PositionX = (float)((double)camera->PositionX + (std::sin(y) * c) * s);
    camera->PositionY = (float)((double)camera->PositionY - std::sin(p) * s);
    camera->PositionZ = (float)((double)camera->PositionZ - (std::cos(y) * c) * s);
}

// The turn on one axis: the increasing key wins over the decreasing one, and either
// replaces the mouse's turn.
static double TurnDelta(const uint8_t* keys, int increaseSlot, int decreaseSlot, int offset)
{
    if (Held(keys, increaseSlot))
        return KeyTurnPerFrame;
    if (Held(keys, decreaseSlot))
        return -(double)KeyTurnPerFrame;
    return (double)offset * (double)MouseTurnPerPixel;
}

CameraRecord MoveCamera(CameraRecord camera, const uint8_t* keys, int cursorOffsetX,
                        int cursorOffsetY, float frameRate)
{
    if (Held(keys, KeySlotReset))
        camera = CameraStart;

    if (MeasuredRate(frameRate)) {
        double speed = Held(keys, KeySlotShift) ? SlowFlightSpeed : FlightSpeed;
        double step = speed / (double)frameRate;
        // Both run when both are held, forward first, with the angles before this turn.
        if (Held(keys, KeySlotUp) || Held(keys, KeySlotLeftButton))
            Fly(&camera, step, 1.0);
        if (Held(keys, KeySlotDown) || Held(keys, KeySlotRightButton))
            Fly(&camera, step, -1.0);
    }

    double pitchTurn = TurnDelta(keys, KeySlotPageDown, KeySlotPageUp, cursorOffsetY);
    double yawTurn = TurnDelta(keys, KeySlotRight, KeySlotLeft, cursorOffsetX);
    camera.Pitch = (float)((double)camera.Pitch + pitchTurn);
    camera.Yaw = (float)((double)camera.Yaw + yawTurn);

    if (camera.Pitch > PitchLimit)
        camera.Pitch = PitchLimit;
    else if (camera.Pitch < -PitchLimit)
        camera.Pitch = -PitchLimit;
    return camera;
}
