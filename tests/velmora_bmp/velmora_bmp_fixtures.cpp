// velmora_bmp_fixtures DIR [COLOURS...]: writes the pictures the velmora-bmp tests run on into
// DIR, and for each table length in COLOURS, index_past_COLOURS.bmp.
#include "tests/support/bmp_builder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const BmpColour Red = {255, 0, 0};
const BmpColour Green = {0, 255, 0};
const BmpColour Blue = {0, 0, 255};

// The later bitmap headers that the loader does not read.
constexpr uint32_t Version4HeaderBytes = 108;
constexpr uint32_t Version5HeaderBytes = 124;

// 2 x 2, 24 bits: red and green on top, blue and (1, 2, 3) below.
BmpPicture Texture(uint32_t headerBytes)
{
    BmpPicture picture;
    picture.headerBytes = headerBytes;
    picture.width = 2;
    picture.height = 2;
    picture.rows = {{Blue.blue, Blue.green, Blue.red, 3, 2, 1},
                    {Red.blue, Red.green, Red.red, Green.blue, Green.green, Green.red}};
    return picture;
}

// 3 x 1, 8 bits: colours 1, 0, 1 of a two-colour table.
BmpPicture Odd()
{
    BmpPicture picture;
    picture.width = 3;
    picture.bitCount = 8;
    picture.usedColours = 2;
    picture.palette = {{10, 20, 30}, {200, 100, 50}};
    picture.rows = {{1, 0, 1}};
    return picture;
}

// 2 x 1, 4 bits: the second pixel's index 2 is past the two-colour table.
BmpPicture IndexPastTable()
{
    BmpPicture picture;
    picture.width = 2;
    picture.bitCount = 4;
    picture.usedColours = 2;
    picture.palette = {{1, 1, 1}, {2, 2, 2}};
    picture.rows = {{0x12}};
    return picture;
}

// 1 x 1, 8 bits: the one pixel's index is just past a table of colours entries.
BmpPicture IndexPast(uint32_t colours)
{
    BmpPicture picture;
    picture.bitCount = 8;
    picture.usedColours = colours;
    picture.palette.assign(colours, BmpColour{1, 2, 3});
    picture.rows = {{(unsigned char)colours}};
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_bmp_fixtures DIR [COLOURS...]\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    BmpBytes truncated = BuildBmp(Texture(InfoHeaderBytes));
    truncated.resize(truncated.size() - 3);
    int ok = WriteBmpFile(dir + "texture_2x2_24.bmp", BuildBmp(Texture(InfoHeaderBytes))) &&
             WriteBmpFile(dir + "core_2x2_24.bmp", BuildBmp(Texture(CoreHeaderBytes))) &&
             WriteBmpFile(dir + "odd_3x1_8.bmp", BuildBmp(Odd())) &&
             WriteBmpFile(dir + "even_6x4_24.bmp", BuildBmp(PlainBmp(6, 4, Green))) &&
             WriteBmpFile(dir + "side_1x1_24.bmp", BuildBmp(PlainBmp(1, 1, Red))) &&
             WriteBmpFile(dir + "side_4x1_24.bmp", BuildBmp(PlainBmp(4, 1, Red))) &&
             WriteBmpFile(dir + "large_64x64_24.bmp", BuildBmp(PlainBmp(64, 64, Blue))) &&
             WriteBmpFile(dir + "header_108.bmp", BuildBmp(Texture(Version4HeaderBytes))) &&
             WriteBmpFile(dir + "header_124.bmp", BuildBmp(Texture(Version5HeaderBytes))) &&
             WriteBmpFile(dir + "index_past_table.bmp", BuildBmp(IndexPastTable())) &&
             WriteBmpFile(dir + "truncated.bmp", truncated) &&
             WriteBmpFile(dir + "empty.bmp", {}) &&
             WriteBmpFile(dir + "-dash.bmp", BuildBmp(Texture(InfoHeaderBytes)));
    for (int i = 2; i < argc; ++i)
        ok = ok && WriteBmpFile(dir + "index_past_" + argv[i] + ".bmp",
                                BuildBmp(IndexPast((uint32_t)std::atoi(argv[i]))));
    if (!ok) {
        std::fprintf(stderr, "velmora_bmp_fixtures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
