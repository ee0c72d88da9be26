/*
 * Turns the bytes of a whole BMP file into a bottom-up RGB picture. The headers are checked first,
 * and the row loop depends on that: it indexes the file with no bounds tests of its own. One
 * converter, chosen by bit depth, then runs over the rows. A bad palette index shows up only
 * during conversion, so that failure has to release both blocks.
 */
#include "bmp_decode/bmp_decode.h"

#include "bmp_decode/bmp_decode_format.h"
#include "bmp_decode/bmp_decode_layout.h"
#include "bmp_decode/bmp_decode_rows.h"
#include "bmp_decode/bmp_decode_vector.h"

#include <cassert>
#include <cstdlib>

static DibStatus Report(DibVerdict verdict, DibDecodeDetails* details)
{
    if (details != nullptr)
        details->reason = verdict.reason;
    return verdict.status;
}

DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image,
                         DibDecodeDetails* details)
{
    assert(image != nullptr);
    *image = nullptr;
    if (details != nullptr)
        *details = {0, "", 0};
    if (data == nullptr || size == 0)
        return Report({DibStatus::OpenFailed, "no bytes to read"}, details);

    DibLayout layout;
    DibVerdict verdict = ReadDibLayout(data, size, &layout);
    if (verdict.status != DibStatus::Ok)
        return Report(verdict, details);

    // Set before the conversion, so that a refusal for a bad palette index can still tell the
    // table's length.
    if (details != nullptr)
        details->paletteColours = layout.paletteCount;
    // Room for 256 entries whatever the file holds, so an 8-bit index cannot leave the array.
    PaletteEntry palette[LargestPalette];
    ReadPalette(data, layout, palette);

    ImageRecord* record = (ImageRecord*)std::malloc(sizeof(ImageRecord));
    if (record == nullptr)
        return Report({DibStatus::OutOfMemory, "no memory for the image record"}, details);
    // Decoded rows are packed: a width of 5 gives 15 bytes here, while the same 24-bit row takes
    // 16 in the file.
    std::size_t targetStride = (std::size_t)layout.width * 3;
    unsigned char* pixels = (unsigned char*)std::malloc(targetStride * (std::size_t)layout.height);
    if (pixels == nullptr) {
        std::free(record);
        return Report({DibStatus::OutOfMemory, "no memory for the decoded pixels"}, details);
    }

    // Bottom row first, whichever way the file stores its rows.
    // 24-bit rows, the common case, take the fastest row this processor runs.
    RowConverter convert = layout.bitCount == Row24Bits ? Row24ConverterForThisCpu()
                                                        : RowConverterFor(layout.bitCount);
    // Gathers the converters' results over the whole picture; it is tested once, after the loop.
    unsigned outside = 0;
    for (int32_t row = 0; row < layout.height; ++row) {
        // With 4 rows stored top down, target row 0 comes from file row 3.
        int32_t fileRow = layout.topDown ? layout.height - 1 - row : row;
        const unsigned char* source =
            data + layout.pixelOffset + (std::size_t)fileRow * layout.rowStride;
        outside |= convert(source, pixels + (std::size_t)row * targetStride, (uint32_t)layout.width,
                           palette);
    }
    if (outside) {
        std::free(pixels);
        std::free(record);
        return Report({DibStatus::ConversionError, DibPaletteIndexReason}, details);
    }

    // Nothing can fail from here on, so the caller's pointer receives only a complete record.
    record->width = layout.width;
    record->height = layout.height;
    record->pixels = pixels;
    *image = record;
    if (details != nullptr)
        details->fileBitCount = layout.bitCount;
    return DibStatus::Ok;
}

DibStatus DecodeDibImage(const unsigned char* data, std::size_t size, ImageRecord** image)
{
    return DecodeDibImage(data, size, image, nullptr);
}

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
