#pragma once

// Rotation of both cubes in degrees about x, y and z; grows by a fixed step every frame.
extern float SpinAngles[3];

// Frames per second of the last frame; 0 until the first frame is timed.
extern float FrameRate;

constexpr float SpinStep[3] = {0.1f, 0.2f, 0.25f};
constexpr int KeySlotLightingOff = 0x4C;  // L
constexpr int KeySlotTexturingOff = 0x54; // T

// Draws one frame into the back buffer (the frame loop swaps).
void RenderFrame();
