#include "state/frame_rate.h"

// Defined at the bottom, beside its declaration, so that the camera links it without the
// scene; the scene remains the module that writes it.
float FrameRate = 0.0f;
