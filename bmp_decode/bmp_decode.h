#pragma once

#include "bmp_decode/bmp_decode_format.h"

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

// Largest picture the decoder accepts: each side at most DibMaxSide pixels and the decoded
// block (width x height x 3) at most DibMaxPixelBytes. Anything larger is refused with
// ConversionError, as is a side of 0 or less. Both bounds keep every size product far from
// overflowing a 32-bit size_t.
constexpr int32_t DibMaxSide = 16384;
constexpr std::size_t DibMaxPixelBytes = std::size_t(256) * 1024 * 1024;

// The longest file that any picture within those limits needs: both headers, a full colour
// table and rows of 4 bytes a pixel. A reader may refuse a longer file before reading it.
constexpr std::size_t DibLongestFileBytes = FileHeaderBytes + InfoHeaderBytes +
                                            LargestPalette * InfoPaletteEntryBytes +
                                            DibMaxPixelBytes / 3 * 4;

// What the decoder tells beside the picture: on success the file's own bit depth, otherwise
// which check refused the file. The reason is a short constant English text, "" on success;
// it is for people reading a log, the status is for the program. paletteColours is the length
// of the file's colour table once its headers have passed (0 for depths without a table).
struct DibDecodeDetails
{
    uint32_t fileBitCount;
    const char* reason;
    uint32_t paletteColours;
};

// The reason for a pixel whose index lies past the colour table; the table's length is in
// paletteColours.
inline constexpr char DibPaletteIndexReason[] = "palette index past the end of the palette";

// Decodes the bytes of a whole BMP file. On success *image is a new record; otherwise
// *image is null and nothing is left allocated. details may be null.
DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image,
                         DibDecodeDetails* details);
DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image);

// The loader's message for a failure (never called with Ok). OpenFailed's text holds one
// %s for the path.
const char* DibStatusText(DibStatus status);
