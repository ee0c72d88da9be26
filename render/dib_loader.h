#pragma once

#include "bmp_decode/bmp_decode.h"

// Reads a BMP file into a new ImageRecord (caller frees the pixels, then the record), or
// shows the reason in a box owned by the focused window and returns null.
ImageRecord* LoadDibImage(const char* name);
