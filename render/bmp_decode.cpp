#include "render/bmp_decode.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

// VELMORA_NO_SSE2 and VELMORA_NO_SSSE3 take the vector rows away, so that the tests can run
// the rows other processors take on this one.
#if !defined(VELMORA_NO_SSE2) &&                                                                   \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define VELMORA_SSE2 1
#else
#define VELMORA_SSE2 0
#endif

// SSSE3 is not assumed at build time: its row converter is compiled for it alone and chosen
// when the processor reports it, so the program still runs on any x86-64.
#if VELMORA_SSE2 && !defined(VELMORA_NO_SSSE3) &&                                                  \
    (defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86))
#include <tmmintrin.h>
#define VELMORA_SSSE3 1
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define VELMORA_TARGET_SSSE3
#else
#include <cpuid.h>
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3")))
#endif
#else
#define VELMORA_SSSE3 0
#endif

// File header: type, file size, two reserved words, offset of the pixels.
static constexpr std::size_t FileHeaderBytes = 14;
static constexpr uint32_t DibFileType = 0x4D42; // "BM"
static constexpr std::size_t PixelOffsetAt = 10;
static constexpr std::size_t HeaderSizeAt = FileHeaderBytes;

static constexpr uint32_t InfoHeaderBytes = 40;
static constexpr uint32_t CoreHeaderBytes = 12;
static constexpr uint32_t InfoPaletteEntryBytes = 4; // blue, green, red, reserved
static constexpr uint32_t CorePaletteEntryBytes = 3; // blue, green, red
static constexpr uint32_t UncompressedDib = 0;       // the information header's BI_RGB
static constexpr uint32_t LargestPalette = 256;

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

// One colour-table slot as it is written out: red, green, blue, then a flag set for the slots
// past the file's table. The converters copy all four bytes at once and let the next pixel
// overwrite the flag; OR-ing the flags finds an out-of-table index without a per-pixel branch.
struct PaletteEntry
{
    unsigned char rgb[3];
    unsigned char outside;
};
static_assert(sizeof(PaletteEntry) == 4, "palette slots are copied as four bytes");

// Converts one file row to width RGB pixels; returns nonzero if it met an index past the table.
typedef unsigned (*RowConverter)(const unsigned char* source, unsigned char* target, uint32_t width,
                                 const PaletteEntry* palette);

// Little-endian reads that give 0 past the end of the file, like stb_image: a short file can
// never be read out of bounds, whatever a caller forgot to check.
static uint32_t ReadU16(const unsigned char* data, std::size_t size, std::size_t at)
{
    if (at > size || size - at < 2)
        return 0;
    return (uint32_t)data[at] | ((uint32_t)data[at + 1] << 8);
}

static uint32_t ReadU32(const unsigned char* data, std::size_t size, std::size_t at)
{
    if (at > size || size - at < 4)
        return 0;
    return ReadU16(data, size, at) | (ReadU16(data, size, at + 2) << 16);
}

static int64_t SignedFromU32(uint32_t value)
{
    return value >= 0x80000000u ? (int64_t)value - 0x100000000LL : (int64_t)value;
}

// Reads both headers and checks every size, offset and count against the file's real length.
static DibStatus ReadDibLayout(const unsigned char* data, std::size_t size, DibLayout* layout)
{
    if (size < HeaderSizeAt + 4 || ReadU16(data, size, 0) != DibFileType)
        return DibStatus::ConversionError;
    uint32_t headerBytes = ReadU32(data, size, HeaderSizeAt);
    if (headerBytes != InfoHeaderBytes && headerBytes != CoreHeaderBytes)
        return DibStatus::UnknownFormat;
    if (size - FileHeaderBytes < headerBytes)
        return DibStatus::ConversionError;

    const std::size_t h = FileHeaderBytes;
    int64_t width;
    int64_t height;
    uint32_t planes;
    uint32_t usedColours = 0;
    if (headerBytes == InfoHeaderBytes) {
        width = SignedFromU32(ReadU32(data, size, h + 4));
        height = SignedFromU32(ReadU32(data, size, h + 8));
        planes = ReadU16(data, size, h + 12);
        layout->bitCount = ReadU16(data, size, h + 14);
        if (ReadU32(data, size, h + 16) != UncompressedDib)
            return DibStatus::ConversionError; // run-length coded, colour masks, JPEG, PNG
        usedColours = ReadU32(data, size, h + 32);
        layout->paletteEntryBytes = InfoPaletteEntryBytes;
    } else {
        width = ReadU16(data, size, h + 4);
        height = ReadU16(data, size, h + 6);
        planes = ReadU16(data, size, h + 8);
        layout->bitCount = ReadU16(data, size, h + 10);
        // The core header was only ever defined for these depths.
        if (layout->bitCount == 16 || layout->bitCount == 32)
            return DibStatus::ConversionError;
        layout->paletteEntryBytes = CorePaletteEntryBytes;
    }

    uint32_t bits = layout->bitCount;
    if (planes != 1)
        return DibStatus::ConversionError;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return DibStatus::ConversionError;

    layout->topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width < 1 || width > DibMaxSide || height < 1 || height > DibMaxSide)
        return DibStatus::ConversionError;
    if ((uint64_t)width * (uint64_t)height * 3 > DibMaxPixelBytes)
        return DibStatus::ConversionError;
    layout->width = (int32_t)width;
    layout->height = (int32_t)height;

    // The colour table follows the bitmap header; a used-colour count of 0 means all of it.
    layout->paletteOffset = FileHeaderBytes + headerBytes;
    layout->paletteCount = 0;
    if (bits <= 8) {
        uint32_t fullTable = 1u << bits;
        layout->paletteCount = usedColours == 0 ? fullTable : usedColours;
        if (layout->paletteCount > fullTable)
            return DibStatus::ConversionError;
    }
    std::size_t paletteEnd =
        layout->paletteOffset + (std::size_t)layout->paletteCount * layout->paletteEntryBytes;

    // Rows are padded to whole 32-bit words. The sides' limits keep stride x height below 2^30.
    layout->rowStride = ((std::size_t)layout->width * bits + 31) / 32 * 4;
    std::size_t pixelBytes = layout->rowStride * (std::size_t)layout->height;
    layout->pixelOffset = ReadU32(data, size, PixelOffsetAt);
    if (layout->pixelOffset < paletteEnd || layout->pixelOffset > size ||
        size - layout->pixelOffset < pixelBytes)
        return DibStatus::ConversionError;
    return DibStatus::Ok;
}

// Fills all 256 slots: the file's colours first, the rest flagged as outside the table.
static void ReadPalette(const unsigned char* data, const DibLayout& layout, PaletteEntry* palette)
{
    for (uint32_t i = 0; i < LargestPalette; ++i) {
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
    constexpr uint32_t perByte = 8 / Bits;
    uint32_t shift = (perByte - 1 - x % perByte) * Bits;
    return (source[x / perByte] >> shift) & ((1u << Bits) - 1);
}

template <uint32_t Bits>
static unsigned ConvertPaletteRow(const unsigned char* source, unsigned char* target,
                                  uint32_t width, const PaletteEntry* palette)
{
    uint32_t seen = 0;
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
    PaletteEntry seenBytes;
    std::memcpy(&seenBytes, &seen, 4);
    return seenBytes.outside | lastEntry.outside;
}

// 5-5-5 channels, red highest; the top bit is unused. A channel widens to 8 bits by repeating
// its high bits below it, so 0 stays 0 and 31 becomes 255.
static unsigned char WidenFiveBits(uint32_t value)
{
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

static void SwapRedBlue(const unsigned char* source, unsigned char* target, std::size_t first,
                        std::size_t end)
{
    for (std::size_t i = first; i < end; i += 3) {
        target[i] = source[i + 2];
        target[i + 1] = source[i + 1];
        target[i + 2] = source[i];
    }
}

#if VELMORA_SSE2
// Byte masks for 16 pixels (three 16-byte vectors): Masks[v][k] selects the bytes of vector v
// that take the source byte 2 further on (k = 0, red), the same byte (k = 1, green) or the
// byte 2 back (k = 2, blue).
struct RedBlueMasks
{
    unsigned char bytes[3][3][16];
};

static constexpr RedBlueMasks MakeRedBlueMasks()
{
    RedBlueMasks masks{};
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 16; ++j)
            masks.bytes[v][(16 * v + j) % 3][j] = 0xFF;
    return masks;
}

static constexpr RedBlueMasks SwapMasks = MakeRedBlueMasks();
#endif

// BGR to RGB. With SSE2, 16 pixels at a time from three overlapping loads per vector, masked
// and merged: no shuffle instruction needed. The first pixel and the tail go byte by byte, so
// no load reaches outside the row.
static unsigned ConvertRow24(const unsigned char* source, unsigned char* target, uint32_t width,
                             const PaletteEntry*)
{
    std::size_t rowBytes = (std::size_t)width * 3;
    std::size_t done = 0;
#if VELMORA_SSE2
    SwapRedBlue(source, target, 0, 3);
    done = 3;
    __m128i pick[3][3];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            pick[v][k] = _mm_loadu_si128((const __m128i*)SwapMasks.bytes[v][k]);
    for (; done + 48 + 2 <= rowBytes; done += 48) {
        for (int v = 0; v < 3; ++v) {
            const unsigned char* at = source + done + 16 * v;
            __m128i red = _mm_and_si128(_mm_loadu_si128((const __m128i*)(at + 2)), pick[v][0]);
            __m128i green = _mm_and_si128(_mm_loadu_si128((const __m128i*)at), pick[v][1]);
            __m128i blue = _mm_and_si128(_mm_loadu_si128((const __m128i*)(at - 2)), pick[v][2]);
            _mm_storeu_si128((__m128i*)(target + done + 16 * v),
                             _mm_or_si128(_mm_or_si128(red, green), blue));
        }
    }
#endif
    SwapRedBlue(source, target, done, rowBytes);
    return 0;
}

#if VELMORA_SSSE3
// Four pixels per 16-byte load: one byte shuffle swaps red and blue in the first 12 bytes, and
// the 4 bytes stored past them are written again by the next step. Every load and store ends
// inside the row; the last pixels (five at most) go byte by byte.
VELMORA_TARGET_SSSE3
static unsigned ConvertRow24Ssse3(const unsigned char* source, unsigned char* target,
                                  uint32_t width, const PaletteEntry*)
{
    std::size_t rowBytes = (std::size_t)width * 3;
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    std::size_t done = 0;
    for (; done + 36 + 16 <= rowBytes; done += 48) {
        __m128i p0 = _mm_loadu_si128((const __m128i*)(source + done));
        __m128i p1 = _mm_loadu_si128((const __m128i*)(source + done + 12));
        __m128i p2 = _mm_loadu_si128((const __m128i*)(source + done + 24));
        __m128i p3 = _mm_loadu_si128((const __m128i*)(source + done + 36));
        _mm_storeu_si128((__m128i*)(target + done), _mm_shuffle_epi8(p0, swap));
        _mm_storeu_si128((__m128i*)(target + done + 12), _mm_shuffle_epi8(p1, swap));
        _mm_storeu_si128((__m128i*)(target + done + 24), _mm_shuffle_epi8(p2, swap));
        _mm_storeu_si128((__m128i*)(target + done + 36), _mm_shuffle_epi8(p3, swap));
    }
    for (; done + 16 <= rowBytes; done += 12)
        _mm_storeu_si128((__m128i*)(target + done),
                         _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(source + done)), swap));
    SwapRedBlue(source, target, done, rowBytes);
    return 0;
}

// CPUID leaf 1 reports SSSE3 in bit 9 of ECX.
static constexpr unsigned CpuidFeatureLeaf = 1;
static constexpr unsigned CpuidSsse3Bit = 1u << 9;

static int CpuHasSsse3()
{
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4];
    __cpuid(registers, (int)CpuidFeatureLeaf);
    return ((unsigned)registers[2] & CpuidSsse3Bit) != 0;
#else
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (!__get_cpuid(CpuidFeatureLeaf, &eax, &ebx, &ecx, &edx))
        return 0;
    return (ecx & CpuidSsse3Bit) != 0;
#endif
}
#endif

static RowConverter Converter24()
{
#if VELMORA_SSSE3
    // Asked once: CPUID is slow under a hypervisor.
    static const int HasSsse3 = CpuHasSsse3();
    if (HasSsse3)
        return ConvertRow24Ssse3;
#endif
    return ConvertRow24;
}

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

static RowConverter ConverterFor(uint32_t bitCount)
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
    case 24:
        return Converter24();
    default:
        return ConvertRow32;
    }
}

DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image)
{
    assert(image != nullptr);
    *image = nullptr;
    if (data == nullptr || size == 0)
        return DibStatus::OpenFailed;

    DibLayout layout;
    DibStatus status = ReadDibLayout(data, size, &layout);
    if (status != DibStatus::Ok)
        return status;

    PaletteEntry palette[LargestPalette];
    ReadPalette(data, layout, palette);

    ImageRecord* record = (ImageRecord*)std::malloc(sizeof(ImageRecord));
    if (record == nullptr)
        return DibStatus::OutOfMemory;
    std::size_t targetStride = (std::size_t)layout.width * 3;
    unsigned char* pixels = (unsigned char*)std::malloc(targetStride * (std::size_t)layout.height);
    if (pixels == nullptr) {
        std::free(record);
        return DibStatus::OutOfMemory;
    }

    // Bottom row first, whichever way the file stores its rows.
    RowConverter convert = ConverterFor(layout.bitCount);
    unsigned outside = 0;
    for (int32_t row = 0; row < layout.height; ++row) {
        int32_t fileRow = layout.topDown ? layout.height - 1 - row : row;
        const unsigned char* source =
            data + layout.pixelOffset + (std::size_t)fileRow * layout.rowStride;
        outside |= convert(source, pixels + (std::size_t)row * targetStride, (uint32_t)layout.width,
                           palette);
    }
    if (outside) {
        std::free(pixels);
        std::free(record);
        return DibStatus::ConversionError;
    }

    record->width = layout.width;
    record->height = layout.height;
    record->pixels = pixels;
    *image = record;
    return DibStatus::Ok;
}

// Only the OpenFailed text holds a %s, so it needs a file name as printf argument; Ok gives an
// empty string.
const char* DibStatusText(DibStatus status)
{
    switch (status) {
    case DibStatus::OpenFailed:
        return "Failed to open DIB file %s.\n";
    case DibStatus::UnknownFormat:
        return "Unknown DIB file format.";
    case DibStatus::ConversionError:
        return "Image file conversion error.";
    case DibStatus::OutOfMemory:
        return "Out of memory.";
    case DibStatus::Ok:
        break;
    }
    return "";
}
