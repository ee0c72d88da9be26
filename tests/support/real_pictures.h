#pragma once

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

// The real pictures of tests/data/pictures, written by PIL and by ImageMagick
// (tests/data/make_pictures.py), none of them square: every depth the loader takes but 16
// bits (which neither writes without colour masks), both header kinds, and rows top down.
// Beside each NAME.bmp, NAME.rgb holds the pixels it must decode to, red first and bottom row
// first, written by the same script from the same source pixels.
struct RealPicture
{
    const char* name;
    int width, height;
};
inline constexpr RealPicture RealPictures[] = {
    {"pil_1bit_9x2", 9, 2},          // 40-byte header; a row runs into a second byte
    {"pil_8bit_5x3", 5, 3},          // a colour table of 256
    {"pil_24bit_5x3", 5, 3},         // rows of 15 bytes filled to 16
    {"pil_32bit_3x2", 3, 2},         // a fourth byte (alpha 128) to drop
    {"magick_core_1bit_9x2", 9, 2},  // 12-byte header, colour entries of 3 bytes
    {"magick_core_4bit_7x3", 7, 3},  // two pixels a byte, the last one alone
    {"magick_core_8bit_7x3", 7, 3},  // 20 colours
    {"magick_core_24bit_5x3", 5, 3}, // the core header's widest depth
    {"magick_4bit_5x3", 5, 3},       // 40-byte header, 7 colours in a table of 16
    {"magick_24bit_64x2", 64, 2},    // far wider than high
    {"magick_32bit_3x2", 3, 2},      // no colour masks
    {"topdown_24bit_5x3", 5, 3},     // rows stored top down
};

// The picture's file with EXTENSION (".bmp" or ".rgb"), by the path CMake gives the tests, in
// UTF-8 (read it with ReadFileBytesUtf8).
inline std::string RealPicturePath(const RealPicture& picture, const char* extension)
{
    return std::string(VELMORA_TEST_PICTURES) + "/" + picture.name + extension;
}
