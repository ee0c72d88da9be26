#pragma once

// For the callers that name the decoder's header kinds; the builder itself writes every field
// at the places spelled below.
#include "bmp_decode/bmp_decode_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// BMP files for the tests, the benchmarks and the fuzz seeds, described field by field. No
// platform header: the native tests and the Windows test programs both use it.

// The BMP file's layout as the tests know it, spelled here from the format and never taken
// from the decoder, so that a field the decoder reads in the wrong place fails the tests.
namespace Bmp {
constexpr std::size_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t CoreHeaderBytes = 12;
constexpr uint32_t InfoPaletteEntryBytes = 4; // blue, green, red, reserved
constexpr uint32_t CorePaletteEntryBytes = 3; // blue, green, red
constexpr std::size_t RowAlignment = 4;       // rows are filled to whole 32-bit words
constexpr uint32_t Signature = 0x4D42;        // "BM"
constexpr uint32_t Uncompressed = 0;

// Offsets from the start of the file: the file header, then the bitmap header.
constexpr std::size_t TypeAt = 0;
constexpr std::size_t FileSizeAt = 2;
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t HeaderSizeAt = 14;
// The 40-byte information header: 32-bit sides, 16-bit planes and bit count, 32-bit fields.
constexpr std::size_t InfoWidthAt = 18;
constexpr std::size_t InfoHeightAt = 22;
constexpr std::size_t InfoPlanesAt = 26;
constexpr std::size_t InfoBitCountAt = 28;
constexpr std::size_t InfoCompressionAt = 30;
constexpr std::size_t InfoImageBytesAt = 34;
constexpr std::size_t InfoUsedColoursAt = 46;
// The 12-byte core header: 16-bit fields only.
constexpr std::size_t CoreWidthAt = 18;
constexpr std::size_t CoreHeightAt = 20;
constexpr std::size_t CorePlanesAt = 22;
constexpr std::size_t CoreBitCountAt = 24;
} // namespace Bmp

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
    uint32_t headerBytes = Bmp::InfoHeaderBytes;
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
