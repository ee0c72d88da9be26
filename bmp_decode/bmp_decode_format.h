#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields of a BMP file stand, in bytes from the start of the file, as the decoder
// reads them.

// File header: type, file size, two reserved words, offset of the pixels.
constexpr std::size_t FileHeaderBytes = 14;
constexpr uint32_t DibFileType = 0x4D42; // "BM"
constexpr std::size_t FileTypeAt = 0;
constexpr std::size_t FileSizeAt = 2;
constexpr std::size_t PixelOffsetAt = 10;

// Every bitmap header starts with its own length.
constexpr std::size_t HeaderSizeAt = FileHeaderBytes;

// The 40-byte information header: 32-bit sides (a negative height stores the rows top down),
// 16-bit planes and bit count, then 32-bit fields.
constexpr uint32_t InfoHeaderBytes = 40;
constexpr std::size_t InfoWidthAt = HeaderSizeAt + 4;
constexpr std::size_t InfoHeightAt = HeaderSizeAt + 8;
constexpr std::size_t InfoPlanesAt = HeaderSizeAt + 12;
constexpr std::size_t InfoBitCountAt = HeaderSizeAt + 14;
constexpr std::size_t InfoCompressionAt = HeaderSizeAt + 16;
constexpr std::size_t InfoImageBytesAt = HeaderSizeAt + 20;
constexpr std::size_t InfoUsedColoursAt = HeaderSizeAt + 32;
constexpr uint32_t UncompressedDib = 0; // the information header's BI_RGB

// The 12-byte core header: 16-bit fields only, rows always bottom up.
constexpr uint32_t CoreHeaderBytes = 12;
constexpr std::size_t CoreWidthAt = HeaderSizeAt + 4;
constexpr std::size_t CoreHeightAt = HeaderSizeAt + 6;
constexpr std::size_t CorePlanesAt = HeaderSizeAt + 8;
constexpr std::size_t CoreBitCountAt = HeaderSizeAt + 10;

// The colour table follows the bitmap header, one entry per colour.
constexpr uint32_t InfoPaletteEntryBytes = 4; // blue, green, red, reserved
constexpr uint32_t CorePaletteEntryBytes = 3; // blue, green, red
constexpr uint32_t LargestPalette = 256;

// Rows are padded to whole 32-bit words.
constexpr std::size_t DibRowAlignment = 4;
