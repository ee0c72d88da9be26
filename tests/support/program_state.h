#pragma once

// Puts every program-wide variable back to its start value: in app/, the entry point's
// instance handle, the render window's mode and pixel format, and the window procedure's key
// table, latch and activity; in motion/, the frame timer and the camera; in render/, the
// spin angles, FrameRate, the textures and the font. Handles held by the render window are
// not touched: CloseRenderWindow releases them. For tests, which run many program lives in
// one process.
void ResetProgramState();
