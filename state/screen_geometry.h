#pragma once

// The render window's client area, and the display mode of full screen.
constexpr int WindowWidth = 800;
constexpr int WindowHeight = 600;
constexpr int WindowBits = 16;

// The screen point the camera measures the mouse from; the cursor is put back there.
constexpr int CursorCentreX = 400;
constexpr int CursorCentreY = 300;
