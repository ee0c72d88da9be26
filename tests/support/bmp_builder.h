#pragma once

#include "bmp_decode/bmp_decode_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// BMP files for the tests, the benchmarks and the fuzz seeds, described field by field. No
// platform header: the native tests and the Windows test programs both use it.

typedef std::vector<unsigned char> BmpBytes;

struct BmpColour
{
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// Rows are given in the file's own order and without filler; the builder pads each row to
// whole words with rowFiller, so that filler leaking into a picture shows. A header length
// other than 40 or 12 writes the 40-byte fields and zeros up to that length.
struct BmpPicture
{
    uint32_t headerBytes = InfoHeaderBytes;
    int32_t width = 1;
    int32_t height = 1;
    uint32_t bitCount = 24;
    uint32_t usedColours = 0;
    std::vector<BmpColour> palette;
    std::vector<BmpBytes> rows;
    unsigned char rowFiller = 0xEE;
    unsigned char paletteReserved = 0x77; // the 4th byte of a 40-byte header's colour entry
};

BmpBytes BuildBmp(const BmpPicture& picture);

// Writes a little-endian field into a file that is long enough.
void PutU16(BmpBytes& file, std::size_t at, uint32_t value);
void PutU32(BmpBytes& file, std::size_t at, uint32_t value);

// A picture of width x height pixels of one colour, 24 bits, bottom up.
BmpPicture PlainBmp(int32_t width, int32_t height, BmpColour colour);

// Writes a file of exactly these bytes (none for an empty file); returns 0 if it cannot.
int WriteBmpFile(const std::string& path, const BmpBytes& bytes);
