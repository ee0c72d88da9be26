#pragma once

// Rotation of both cubes in degrees about x, y and z; grows by a fixed step every frame.
extern float SpinAngles[3];

// Draws one frame into the back buffer (the frame loop swaps).
void RenderFrame();
