// bmp_fuzz_seeds DIR: writes the fuzzer's starting pictures into DIR, one small file for each
// header kind, depth and row order the decoder reads.
#include "tests/support/bmp_builder.h"

#include <cstdio>
#include <string>

namespace {

// width x height pixels of bitCount bits, every byte of the rows different, a full colour
// table (or usedColours of it) for the palette depths.
BmpPicture Seed(uint32_t headerBytes, uint32_t bitCount, int32_t width, int32_t height,
                uint32_t usedColours)
{
    BmpPicture picture;
    picture.headerBytes = headerBytes;
    picture.bitCount = bitCount;
    picture.width = width;
    picture.height = height;
    picture.usedColours = usedColours;
    if (bitCount <= 8) {
        uint32_t colours = usedColours != 0 ? usedColours : 1u << bitCount;
        for (uint32_t i = 0; i < colours; ++i)
            picture.palette.push_back(
                {(unsigned char)(i * 7), (unsigned char)(i * 13), (unsigned char)(255 - i)});
    }
    std::size_t rowBytes = ((std::size_t)width * bitCount + 7) / 8;
    unsigned char next = 1;
    for (int32_t y = 0; y < (height < 0 ? -height : height); ++y) {
        BmpBytes row(rowBytes);
        for (unsigned char& byte : row)
            byte = bitCount <= 8 && usedColours != 0 ? 0 : next++;
        picture.rows.push_back(row);
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmp_fuzz_seeds DIR\n");
        return 2;
    }
    const struct
    {
        const char* name;
        BmpPicture picture;
    } seeds[] = {
        {"core_1.bmp", Seed(Bmp::CoreHeaderBytes, 1, 9, 2, 0)},
        {"core_8.bmp", Seed(Bmp::CoreHeaderBytes, 8, 3, 2, 0)},
        {"core_24.bmp", Seed(Bmp::CoreHeaderBytes, 24, 3, 2, 0)},
        {"info_1_used1.bmp", Seed(Bmp::InfoHeaderBytes, 1, 5, 1, 1)},
        {"info_4.bmp", Seed(Bmp::InfoHeaderBytes, 4, 5, 3, 0)},
        {"info_8_used3.bmp", Seed(Bmp::InfoHeaderBytes, 8, 5, 2, 3)},
        {"info_16.bmp", Seed(Bmp::InfoHeaderBytes, 16, 3, 2, 0)},
        {"info_24.bmp", Seed(Bmp::InfoHeaderBytes, 24, 3, 2, 0)},
        {"info_32.bmp", Seed(Bmp::InfoHeaderBytes, 32, 2, 2, 0)},
        {"topdown_24.bmp", Seed(Bmp::InfoHeaderBytes, 24, 3, -3, 0)},
    };
    for (const auto& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name;
        int ok = WriteBmpFile(path, BuildBmp(seed.picture));
        if (!ok) {
            std::fprintf(stderr, "bmp_fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
