#pragma once

// Rotation of both cubes in degrees about x, y and z; grows by a fixed step every frame.
extern float SpinAngles[3];

constexpr float SpinStep[3] = {0.1f, 0.2f, 0.25f};

// Puts the spin angles and FrameRate back to their start values.
void ResetSceneState();

// Draws one frame into the back buffer (the frame loop swaps).
void RenderFrame();
