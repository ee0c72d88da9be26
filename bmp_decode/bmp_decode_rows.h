#pragma once

#include "bmp_decode/bmp_decode_layout.h"

#include <cstddef>
#include <cstdint>

// One colour-table slot as it is written out: red, green, blue, then a flag set for the slots
// past the file's table. The converters copy all four bytes at once and let the next pixel
// overwrite the flag; OR-ing the flags finds an out-of-table index without a per-pixel branch.
struct PaletteEntry
{
    unsigned char rgb[3];
    unsigned char outside;
};
static_assert(sizeof(PaletteEntry) == 4, "palette slots are copied as four bytes");

// Fills all 256 slots: the file's colours first, the rest flagged as outside the table.
void ReadPalette(const unsigned char* data, const DibLayout& layout, PaletteEntry* palette);

// Converts one file row to width RGB pixels; returns nonzero if it met an index past the table.
typedef unsigned (*RowConverter)(const unsigned char* source, unsigned char* target, uint32_t width,
                                 const PaletteEntry* palette);

// Bits per pixel of the rows that have vector converters (bmp_decode/bmp_decode_vector.h).
constexpr uint32_t Row24Bits = 24;

// The converter for a file of bitCount bits per pixel (one the layout accepted); for 24 bits,
// the row that runs on any processor (the vector rows are chosen beside it).
RowConverter RowConverterFor(uint32_t bitCount);

// The 24-bit row a byte at a time, which runs on any processor.
unsigned ConvertRow24Bytewise(const unsigned char* source, unsigned char* target, uint32_t width,
                              const PaletteEntry* palette);

// BGR to RGB for the bytes [first, end) of a row, first and end multiples of 3.
void SwapRedBlue(const unsigned char* source, unsigned char* target, std::size_t first,
                 std::size_t end);
