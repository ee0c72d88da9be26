/*
 * Converts one stored row at a time to packed RGB, and builds the colour table that the indexed
 * depths look up. The converters share one signature, so the decoder picks one by bit count and
 * calls it for every row. A non-zero result means that some index had no colour in the file; the
 * direct-colour converters ignore the palette and return 0. Row bounds are not checked here but
 * come from the checked layout.
 */
#include "bmp_decode/bmp_decode_rows.h"

#include "bmp_decode/bmp_decode_format.h"

#include <cstring>

void ReadPalette(const unsigned char* data, const DibLayout& layout, PaletteEntry* palette)
{
    for (uint32_t i = 0; i < LargestPalette; ++i) {
        // Entries past the file's table are black with the outside flag set, so a bad index is
        // found by collecting flags, without comparing each index.
        PaletteEntry entry = {{0, 0, 0}, 1};
        if (i < layout.paletteCount) {
            const unsigned char* bgr = data + layout.paletteOffset + i * layout.paletteEntryBytes;
            entry = {{bgr[2], bgr[1], bgr[0]}, 0};
        }
        palette[i] = entry;
    }
}

// Index of pixel x in a row of Bits-bit indices, the leftmost pixel in the high bits.
template <uint32_t Bits> static uint32_t PaletteIndex(const unsigned char* source, uint32_t x)
{
    // At 1 bit, pixel 10 lies in byte 1 and is shifted down by 5; at 4 bits, pixel 0 is shifted by
    // 4 and pixel 1 by 0.
    constexpr uint32_t perByte = 8 / Bits;
    uint32_t shift = (perByte - 1 - x % perByte) * Bits;
    return (source[x / perByte] >> shift) & ((1u << Bits) - 1);
}

// Copies four bytes a pixel, the colour and its flag; the next pixel then overwrites the flag
// byte.
template <uint32_t Bits>
static unsigned ConvertPaletteRow(const unsigned char* source, unsigned char* target,
                                  uint32_t width, const PaletteEntry* palette)
{
    uint32_t seen = 0;
    // Needs a width of at least 1, which the layout check ensures; 0 would wrap round.
    uint32_t last = width - 1;
    for (uint32_t x = 0; x < last; ++x) {
        uint32_t entry;
        std::memcpy(&entry, &palette[PaletteIndex<Bits>(source, x)], 4);
        std::memcpy(target + 3 * x, &entry, 4);
        seen |= entry;
    }
    // The last pixel gets three bytes only: the fourth would be past the block's end.
    const PaletteEntry& lastEntry = palette[PaletteIndex<Bits>(source, last)];
    std::memcpy(target + 3 * last, lastEntry.rgb, 3);
    // Viewing the combined word as an entry again picks out the flag byte whatever the machine's
    // byte order.
    PaletteEntry seenBytes;
    std::memcpy(&seenBytes, &seen, 4);
    return seenBytes.outside | lastEntry.outside;
}

// 5-5-5 channels, red highest; the top bit is unused. A channel widens to 8 bits by repeating
// its high bits below it, so 0 stays 0 and 31 becomes 255.
static unsigned char WidenFiveBits(uint32_t value)
{
    // For example, 16 becomes 128 | 4 = 132.
    return (unsigned char)((value << 3) | (value >> 2));
}

static unsigned ConvertRow16(const unsigned char* source, unsigned char* target, uint32_t width,
                             const PaletteEntry*)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel = (uint32_t)source[2 * x] | ((uint32_t)source[2 * x + 1] << 8);
        target[3 * x] = WidenFiveBits((pixel >> 10) & 31);
        target[3 * x + 1] = WidenFiveBits((pixel >> 5) & 31);
        target[3 * x + 2] = WidenFiveBits(pixel & 31);
    }
    return 0;
}

// The bounds are byte offsets, multiples of 3, valid for both rows. The rows must not be the same
// memory: the first write would destroy the byte that the third one reads.
void SwapRedBlue(const unsigned char* source, unsigned char* target, std::size_t first,
                 std::size_t end)
{
    for (std::size_t i = first; i < end; i += 3) {
        target[i] = source[i + 2];
        target[i + 1] = source[i + 1];
        target[i + 2] = source[i];
    }
}

unsigned ConvertRow24Bytewise(const unsigned char* source, unsigned char* target, uint32_t width,
                              const PaletteEntry*)
{
    SwapRedBlue(source, target, 0, (std::size_t)width * 3);
    return 0;
}

// The fourth byte of each stored pixel is dropped.
static unsigned ConvertRow32(const unsigned char* source, unsigned char* target, uint32_t width,
                             const PaletteEntry*)
{
    for (uint32_t x = 0; x < width; ++x) {
        target[3 * x] = source[4 * x + 2];
        target[3 * x + 1] = source[4 * x + 1];
        target[3 * x + 2] = source[4 * x];
    }
    return 0;
}

RowConverter RowConverterFor(uint32_t bitCount)
{
    switch (bitCount) {
    case 1:
        return ConvertPaletteRow<1>;
    case 4:
        return ConvertPaletteRow<4>;
    case 8:
        return ConvertPaletteRow<8>;
    case 16:
        return ConvertRow16;
    case Row24Bits:
        return ConvertRow24Bytewise;
    // Stands for 32 bits; the layout check has already refused depths not listed there.
    default:
        return ConvertRow32;
    }
}
