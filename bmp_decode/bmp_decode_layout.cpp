/*
 * Reads the headers of a BMP file into a layout of offsets, stride and counts, refusing what does
 * not fit the file. The order of the checks matters: the header's length decides which fields are
 * read, the sides are bounded before they are multiplied, and the pixel offset is compared with
 * the file's size before the remaining bytes are counted. The first failing check returns at once
 * and can leave the layout partly filled, so its fields count only after an Ok verdict.
 */
#include "bmp_decode/bmp_decode_layout.h"

#include "bmp_decode/bmp_decode_format.h"

// Little-endian reads that give 0 past the end of the file, like stb_image: a short file can
// never be read out of bounds, whatever a caller forgot to check.
static uint32_t ReadU16(const unsigned char* data, std::size_t size, std::size_t at)
{
    // Comparing the position first keeps the subtraction from wrapping round.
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

// Reads the value as two's complement: 0xFFFFFFFE gives -2. The 64-bit result lets the caller
// negate even the lowest 32-bit height without overflow.
static int64_t SignedFromU32(uint32_t value)
{
    return value >= 0x80000000u ? (int64_t)value - 0x100000000LL : (int64_t)value;
}

static DibVerdict Refused(const char* reason)
{
    return {DibStatus::ConversionError, reason};
}

DibVerdict ReadDibLayout(const unsigned char* data, std::size_t size, DibLayout* layout)
{
    // With 18 bytes present, the signature and header length are real file bytes, not the zeros of
    // a read past the end.
    if (size < HeaderSizeAt + 4)
        return Refused("file shorter than its file header and header size");
    if (ReadU16(data, size, FileTypeAt) != DibFileType)
        return Refused("no BM signature");
    uint32_t headerBytes = ReadU32(data, size, HeaderSizeAt);
    if (headerBytes != InfoHeaderBytes && headerBytes != CoreHeaderBytes)
        return {DibStatus::UnknownFormat, "bitmap header neither 40 nor 12 bytes long"};
    // Cannot wrap, since at least 18 bytes are there. A 40-byte header needs a file of 54 bytes or
    // more.
    if (size - FileHeaderBytes < headerBytes)
        return Refused("file ends inside the bitmap header");

    int64_t width;
    int64_t height;
    uint32_t planes;
    uint32_t usedColours = 0;
    if (headerBytes == InfoHeaderBytes) {
        width = SignedFromU32(ReadU32(data, size, InfoWidthAt));
        height = SignedFromU32(ReadU32(data, size, InfoHeightAt));
        planes = ReadU16(data, size, InfoPlanesAt);
        layout->bitCount = ReadU16(data, size, InfoBitCountAt);
        if (ReadU32(data, size, InfoCompressionAt) != UncompressedDib)
            return Refused("compressed or colour-masked pixels"); // run-length, masks, JPEG, PNG
        usedColours = ReadU32(data, size, InfoUsedColoursAt);
        layout->paletteEntryBytes = InfoPaletteEntryBytes;
    } else {
        width = ReadU16(data, size, CoreWidthAt);
        height = ReadU16(data, size, CoreHeightAt);
        planes = ReadU16(data, size, CorePlanesAt);
        layout->bitCount = ReadU16(data, size, CoreBitCountAt);
        // The core header was only ever defined for these depths.
        if (layout->bitCount == 16 || layout->bitCount == 32)
            return Refused("16 or 32 bits per pixel in a 12-byte header");
        layout->paletteEntryBytes = CorePaletteEntryBytes;
    }

    uint32_t bits = layout->bitCount;
    if (planes != 1)
        return Refused("plane count other than 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refused("bits per pixel not 1, 4, 8, 16, 24 or 32");

    // Only the information header can give a negative height; the core header's sides are read as
    // unsigned 16-bit values.
    layout->topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width < 1)
        return Refused("width of 0 or less");
    if (height < 1)
        return Refused("height of 0");
    if (width > DibMaxSide || height > DibMaxSide)
        return Refused("side longer than 16384 pixels");
    // Needed beside the side limit: 16384 x 16384 passes that one but would decode to 768 MiB.
    if ((uint64_t)width * (uint64_t)height * 3 > DibMaxPixelBytes)
        return Refused("decoded picture larger than 256 MiB");
    layout->width = (int32_t)width;
    layout->height = (int32_t)height;

    // The colour table follows the bitmap header; a used-colour count of 0 means all of it.
    layout->paletteOffset = FileHeaderBytes + headerBytes;
    layout->paletteCount = 0;
    // At 4 bits the full table has 16 entries: a used count of 0 gives 16, and 17 is refused.
    // Above 8 bits the used count is ignored and the table is empty.
    if (bits <= 8) {
        uint32_t fullTable = 1u << bits;
        layout->paletteCount = usedColours == 0 ? fullTable : usedColours;
        if (layout->paletteCount > fullTable)
            return Refused("more used colours than the bit depth can index");
    }
    std::size_t paletteEnd =
        layout->paletteOffset + (std::size_t)layout->paletteCount * layout->paletteEntryBytes;

    // The sides' limits keep stride x height below 2^30.
    std::size_t wordBits = DibRowAlignment * 8;
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 is 4 words, so 16 bytes.
    layout->rowStride =
        ((std::size_t)layout->width * bits + wordBits - 1) / wordBits * DibRowAlignment;
    std::size_t pixelBytes = layout->rowStride * (std::size_t)layout->height;
    layout->pixelOffset = ReadU32(data, size, PixelOffsetAt);
    // The colour table's end is at or past its start, so the next check would catch this too;
    // testing it separately gives a more exact reason.
    if (layout->pixelOffset < layout->paletteOffset)
        return Refused("pixel offset inside the headers");
    if (layout->pixelOffset < paletteEnd)
        return Refused("pixel offset inside the colour table");
    if (layout->pixelOffset > size)
        return Refused("pixel offset past the end of the file");
    // The last row must have its padding as well; extra bytes after the rows are accepted.
    if (size - layout->pixelOffset < pixelBytes)
        return Refused("pixel rows cut short by the end of the file");
    return {DibStatus::Ok, ""};
}
