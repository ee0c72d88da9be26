#pragma once

#include <cstddef>
#include <cstdint>

// A decoded picture: width x height pixels, 3 bytes each (red, green, blue), rows with no
// filler, bottom row first. Record and pixel block are separate malloc blocks; the caller
// frees the pixels, then the record.
struct ImageRecord
{
    int32_t width;
    int32_t height;
    unsigned char* pixels;
};

enum class DibStatus
{
    Ok,
    OpenFailed,      // no bytes to read (an empty file)
    UnknownFormat,   // bitmap header neither 40 nor 12 bytes
    ConversionError, // anything the decoder refuses or finds inconsistent
    OutOfMemory,
};

// Decodes the bytes of a whole BMP file. On success *image is a new record; otherwise
// *image is null and nothing is left allocated.
DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image);

// The loader's message for a failure (never called with Ok). OpenFailed's text holds one
// %s for the path.
const char* DibStatusText(DibStatus status);
