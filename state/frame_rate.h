#pragma once

// Frames per second of the last frame; 0 until the first frame is timed. The scene writes
// it once per frame; the camera's step and the overlay's text read it.
extern float FrameRate;
