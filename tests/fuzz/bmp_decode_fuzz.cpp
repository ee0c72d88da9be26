// Any bytes at all: the decoder must answer without crashing, reading out of bounds or leaking,
// and whatever it accepts must be a whole picture within the limits.
#include "bmp_decode/bmp_decode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ImageRecord* image = nullptr;
    DibDecodeDetails details = {0, nullptr, 0};
    DibStatus status = DecodeDibImage(data, size, &image, &details);
    if (details.reason == nullptr)
        std::abort();
    if (status != DibStatus::Ok) {
        // A refusal names its check; only an accepted picture has no reason.
        if (image != nullptr || DibStatusText(status)[0] == '\0' || details.reason[0] == '\0')
            std::abort();
        // An index past the table needs a table with room past its end.
        if (std::strcmp(details.reason, DibPaletteIndexReason) == 0 &&
            (details.paletteColours < 1 || details.paletteColours >= LargestPalette))
            std::abort();
        return 0;
    }
    uint32_t bits = details.fileBitCount;
    if (details.reason[0] != '\0' ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        std::abort();
    uint32_t colours = details.paletteColours;
    if (bits > 8 ? colours != 0 : colours < 1 || colours > (1u << bits))
        std::abort();
    if (image == nullptr || image->pixels == nullptr || image->width < 1 || image->height < 1 ||
        image->width > DibMaxSide || image->height > DibMaxSide ||
        (std::size_t)image->width * (std::size_t)image->height * 3 > DibMaxPixelBytes)
        std::abort();

    // Read every byte, so the sanitizer sees whether the block is as long as the record says.
    std::size_t bytes = (std::size_t)image->width * (std::size_t)image->height * 3;
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += image->pixels[i];
    volatile unsigned sink = sum;
    (void)sink;
    std::free(image->pixels);
    std::free(image);
    return 0;
}
