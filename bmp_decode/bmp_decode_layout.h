#pragma once

#include "bmp_decode/bmp_decode.h"

#include <cstddef>
#include <cstdint>

// Where a file's pixels are and how they are laid out, read from its headers.
struct DibLayout
{
    int32_t width;
    int32_t height;
    int topDown;
    uint32_t bitCount;
    std::size_t pixelOffset;
    std::size_t rowStride;
    std::size_t paletteOffset;
    uint32_t paletteCount;
    uint32_t paletteEntryBytes;
};

// The verdict of a check: Ok with reason "", or the status to report and why.
struct DibVerdict
{
    DibStatus status;
    const char* reason;
};

// Reads both headers and checks every size, offset and count against the file's real length,
// so that the rows and the colour table it describes lie wholly inside the file.
DibVerdict ReadDibLayout(const unsigned char* data, std::size_t size, DibLayout* layout);
