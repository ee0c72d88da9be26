#pragma once

#include <cstdint>

#include "bmp_decode/bmp_decode.h"

constexpr int TextureCount = 2;
constexpr int FontTextureSlot = 0;
constexpr int CubeTextureSlot = 1;

// Paths relative to the current directory, one slot per texture.
extern const char TextureFileNames[TextureCount][20];

// OpenGL texture names: the font texture, then the cube surface.
extern uint32_t TextureTable[TextureCount];

// Reads both files into new textures of the current context. Each file that fails is
// reported in its own box; returns 1 only when both textures were made.
int LoadTextures();

// The image of a readable file, or null (null name, missing file, or the loader refused).
ImageRecord* LoadBitmapFile(const char* name);
