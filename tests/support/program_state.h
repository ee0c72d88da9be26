#pragma once

// Puts every program-wide variable back to its start value through the modules' reset
// functions: in app/, the entry point's instance handle, the render window's state, and the
// window procedure's, which also empties the key table and latch; in motion/, the frame timer
// and the camera; in render/, the scene, which also zeroes FrameRate, the textures and the
// font. Handles held by the render window are not touched: CloseRenderWindow releases them.
// For tests, which run many program lives in one process.
void ResetProgramState();
