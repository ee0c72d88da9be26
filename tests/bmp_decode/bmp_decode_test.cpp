/*
 * Checks DecodeDibImage on BMP files that are mostly built in memory, by comparing status, refusal
 * reason and pixels. Nearly every test describes a picture as a BmpPicture, turns it into file
 * bytes with BuildBmp and passes them to Decode, which calls the decoder, checks what holds for
 * any result and frees the memory. Refusal tests start from a picture that decodes, then cut the
 * file, patch one field or change a row, so the refusal can be put down to that change. Expected
 * pixels are tightly packed RGB rows with the bottom row first.
 */
#include "bmp_decode/bmp_decode.h"

#include "tests/support/bmp_builder.h"
#include "tests/support/bmp_reasons.h"
#include "tests/support/real_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One decode's outcome, owning its pixels so that no test has to free anything. After a refusal
// the width and height are 0 and pixels is empty, while status, reason, fileBitCount and
// paletteColours still carry what the decoder reported.
struct Decoded
{
    DibStatus status;
    std::string reason;
    int32_t width;
    int32_t height;
    uint32_t fileBitCount;
    uint32_t paletteColours;
    BmpBytes pixels;
};

// Decodes and copies the result out, so every test frees the record the way a caller must.
// The file goes in a block of its own exact size (a vector may hold spare bytes behind it), so
// the address sanitizer reports any read past its last byte, such as a row's vector load.
Decoded Decode(const BmpBytes& file)
{
    unsigned char* exact = (unsigned char*)std::malloc(file.size());
    EXPECT_NE(exact, nullptr);
    // EXPECT_NE lets the function run on, so this return is what keeps memcpy away from a null
    // block.
    if (exact == nullptr)
        return {DibStatus::OutOfMemory, "", 0, 0, 0, 0, {}};
    std::memcpy(exact, file.data(), file.size());
    ImageRecord* image = (ImageRecord*)&file; // any non-null value: must be overwritten
    // The odd starting values expose a field the decoder leaves untouched: a 99 still standing
    // after a refusal fails the check for bit count 0 below.
    DibDecodeDetails details = {99, nullptr, 999};
    // The decoder runs as the first member is initialised. The other members are placeholders,
    // filled in below from details and image.
    Decoded result{DecodeDibImage(exact, file.size(), &image, &details), "", 0, 0, 0, 0, {}};
    EXPECT_NE(details.reason, nullptr);
    result.reason = details.reason != nullptr ? details.reason : "(null)";
    result.fileBitCount = details.fileBitCount;
    result.paletteColours = details.paletteColours;
    // The details were copied before this branch because a refusal can still carry a useful table
    // length, which RefusesPaletteIndexPastTheTable checks. There is no image to free on this
    // path, just the input block.
    if (result.status != DibStatus::Ok) {
        std::free(exact);
        EXPECT_EQ(image, nullptr);
        EXPECT_NE(result.reason, "") << "a refusal names its reason";
        EXPECT_EQ(result.fileBitCount, 0u);
        return result;
    }
    EXPECT_EQ(result.reason, "");

    // The loader's form without details decodes the same picture.
    ImageRecord* again = nullptr;
    // The input block must still be alive here, since this call reads the file a second time. A
    // failed expectation does not stop the function, hence the null check before the comparison.
    EXPECT_EQ(DecodeDibImage(exact, file.size(), &again), DibStatus::Ok);
    if (again != nullptr) {
        EXPECT_EQ(std::memcmp(again->pixels, image->pixels,
                              (std::size_t)image->width * image->height * 3),
                  0);
        std::free(again->pixels);
        std::free(again);
    }
    // The input goes before the pixels are copied out, so a record that pointed into the file
    // instead of owning its pixels would be caught by the address sanitizer.
    std::free(exact);
    result.width = image->width;
    result.height = image->height;
    // The length has no room for row filler: a 3 x 2 picture gives 18 bytes, although its file
    // rows take 12 bytes apiece. The cast makes the whole product size_t.
    result.pixels.assign(image->pixels,
                         image->pixels + (std::size_t)image->width * image->height * 3);
    std::free(image->pixels);
    std::free(image);
    return result;
}

// A 3 x 2 24-bit picture, bottom row first, with 3 filler bytes in each row.
const std::vector<BmpBytes> Rows24 = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9},
    {10, 11, 12, 13, 14, 15, 16, 17, 18},
};
// The rows keep their file order and the bytes of each pixel are reversed: blue, green, red 1, 2,
// 3 becomes red, green, blue 3, 2, 1.
const BmpBytes Rgb24 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};

BmpPicture Fixture24(uint32_t headerBytes)
{
    BmpPicture fixture;
    fixture.headerBytes = headerBytes;
    fixture.width = 3;
    fixture.height = 2;
    fixture.rows = Rows24;
    return fixture;
}

// An 8-bit picture using three colours of its table.
BmpPicture Fixture8()
{
    // The row's indices 2, 0, 1, 1, 2 use the whole table, with the highest valid index at both
    // ends. Table entries are written here in red, green, blue order, so they can be read straight
    // across to Rgb8.
    BmpPicture fixture;
    fixture.width = 5;
    fixture.height = 1;
    fixture.bitCount = 8;
    fixture.usedColours = 3;
    fixture.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    fixture.rows = {{2, 0, 1, 1, 2}};
    return fixture;
}
const BmpBytes Rgb8 = {70, 80, 90, 10, 20, 30, 40, 50, 60, 40, 50, 60, 70, 80, 90};

// A picture that must decode, with the exact bytes it must give. The bit count, table length and
// size are checked against the fixture itself, so they are not repeated here.
struct DepthCase
{
    const char* name;
    BmpPicture fixture;
    BmpBytes expected; // bottom row first
};

BmpPicture With(BmpPicture fixture, uint32_t headerBytes)
{
    // The fixture came in by value, so the caller's picture keeps its own header size.
    fixture.headerBytes = headerBytes;
    return fixture;
}

std::vector<DepthCase> DepthCases()
{
    std::vector<DepthCase> cases;
    cases.push_back(
        {"24 bits, information header, filler dropped", Fixture24(Bmp::InfoHeaderBytes), Rgb24});
    cases.push_back({"24 bits, core header", Fixture24(Bmp::CoreHeaderBytes), Rgb24});

    BmpPicture f32;
    f32.width = 2;
    f32.height = 2;
    f32.bitCount = 32;
    f32.rows = {{1, 2, 3, 0xAA, 4, 5, 6, 0xBB}, {7, 8, 9, 0xCC, 10, 11, 12, 0xDD}};
    cases.push_back({"32 bits, fourth byte dropped", f32, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}});

    // 5-5-5, little-endian words: 0x7C00 red, 0x83E0 green with the unused top bit set,
    // 0x4211 = (16, 16, 17) which widens to (132, 132, 140); 0x001F blue, 0x7FFF white.
    BmpPicture f16;
    f16.width = 3;
    f16.height = 2;
    f16.bitCount = 16;
    // Each row is 6 bytes of pixels, low byte of the word first: 0x4211 is stored as 0x11, 0x42.
    // Five bits widen to eight so that 31 becomes 255: 16 gives 16 * 8 + 16 / 4 = 132, and 17
    // gives 136 + 4 = 140.
    f16.rows = {{0x00, 0x7C, 0xE0, 0x83, 0x11, 0x42}, {0x1F, 0x00, 0x00, 0x00, 0xFF, 0x7F}};
    cases.push_back({"16 bits 5-5-5",
                     f16,
                     {255, 0, 0, 0, 255, 0, 132, 132, 140, 0, 0, 255, 0, 0, 0, 255, 255, 255}});

    cases.push_back({"8 bits, 4-byte entries, three used colours", Fixture8(), Rgb8});
    BmpPicture f8core = With(Fixture8(), Bmp::CoreHeaderBytes);
    f8core.usedColours = 0;
    // A core header has no field for the number of used colours, so its table must be full: the
    // three entries of Fixture8 are followed by 253 black ones. Entry 255 is then given its own
    // colour, and the row uses it, to prove that the last entry is read.
    for (int i = 3; i < 256; ++i)
        f8core.palette.push_back({0, 0, 0});
    f8core.palette[255] = {1, 2, 3};
    f8core.rows = {{2, 0, 1, 255, 2}};
    cases.push_back({"8 bits, core header, 3-byte entries",
                     f8core,
                     {70, 80, 90, 10, 20, 30, 40, 50, 60, 1, 2, 3, 70, 80, 90}});

    // Used-colour count 0: the whole 16-entry table, index 15 included.
    BmpPicture f4;
    f4.width = 3;
    f4.height = 1;
    f4.bitCount = 4;
    // Entry i is (16i, i, 255 - i), so a wrong index shows in all three channels. The row 0x1F,
    // 0x20 holds indices 1, 15 and 2, giving (16, 1, 254), (240, 15, 240) and (32, 2, 253). The
    // last low nibble lies past the width of 3 and must not become a pixel.
    for (int i = 0; i < 16; ++i)
        f4.palette.push_back({(unsigned char)(i * 16), (unsigned char)i, (unsigned char)(255 - i)});
    f4.rows = {{0x1F, 0x20}};
    cases.push_back(
        {"4 bits, high nibble first, full table", f4, {16, 1, 254, 240, 15, 240, 32, 2, 253}});

    BmpPicture f1;
    f1.headerBytes = Bmp::CoreHeaderBytes;
    f1.width = 10;
    f1.height = 1;
    f1.bitCount = 1;
    f1.palette = {{1, 2, 3}, {200, 201, 202}};
    f1.rows = {{0xB0, 0x40}}; // 1011 0000 01: leftmost pixel in the high bit
    BmpBytes rgb1;
    // The ten bits are spelled out instead of being unpacked from the row, so the expectation does
    // not rest on the same bit arithmetic as the decoder. The low six bits of the second byte are
    // past the width.
    for (int bit : {1, 0, 1, 1, 0, 0, 0, 0, 0, 1})
        rgb1.insert(rgb1.end(), {(unsigned char)(bit ? 200 : 1), (unsigned char)(bit ? 201 : 2),
                                 (unsigned char)(bit ? 202 : 3)});
    // RefusesEveryTruncation picks this case with back(), so a case added after it would change
    // which picture that test cuts.
    cases.push_back({"1 bit, core header", f1, rgb1});
    return cases;
}

TEST(DecodeDibImage, ConvertsEachDepthToBottomFirstRgbRows)
{
    for (const DepthCase& depthCase : DepthCases()) {
        SCOPED_TRACE(depthCase.name);
        Decoded decoded = Decode(BuildBmp(depthCase.fixture));
        ASSERT_EQ(decoded.status, DibStatus::Ok);
        EXPECT_EQ(decoded.fileBitCount, depthCase.fixture.bitCount);
        uint32_t bits = depthCase.fixture.bitCount;
        uint32_t used = depthCase.fixture.usedColours;
        // Depths above 8 bits report no table. Below that the file's own count is reported, and a
        // count of 0 stands for the full table, such as 1 << 4 = 16 entries.
        EXPECT_EQ(decoded.paletteColours, bits > 8 ? 0u : used != 0 ? used : 1u << bits);
        EXPECT_EQ(decoded.width, depthCase.fixture.width);
        EXPECT_EQ(decoded.height, depthCase.fixture.height);
        EXPECT_EQ(decoded.pixels, depthCase.expected);
    }
}

// Every row width from 1 to 70 pixels, so that the 16-pixel blocks and every tail length of
// the 24-bit swap are met; expected bytes come straight from the pattern.
TEST(DecodeDibImage, SwapsBlueAndRedAtEveryRowWidth)
{
    // Rows of 3 * width bytes also run through the four possible filler lengths: width 4 needs
    // none, width 5 has 15 bytes and needs one, width 6 needs two and width 7 three.
    for (int32_t width = 1; width <= 70; ++width) {
        SCOPED_TRACE(width);
        BmpPicture fixture;
        fixture.width = width;
        fixture.height = 3;
        BmpBytes expected;
        for (int32_t y = 0; y < fixture.height; ++y) {
            BmpBytes row;
            for (int32_t x = 0; x < width; ++x) {
                // Blue and red differ at every pixel, so a missed swap cannot hide. They would be
                // equal only if 8x + 4y were 255 modulo 256, and a multiple of four cannot be. The
                // casts wrap blue and green once x grows.
                unsigned char blue = (unsigned char)(x * 7 + y);
                unsigned char green = (unsigned char)(x * 11 + 100);
                unsigned char red = (unsigned char)(255 - x - y * 3);
                row.insert(row.end(), {blue, green, red});
                expected.insert(expected.end(), {red, green, blue});
            }
            fixture.rows.push_back(row);
        }
        Decoded decoded = Decode(BuildBmp(fixture));
        ASSERT_EQ(decoded.status, DibStatus::Ok);
        EXPECT_EQ(decoded.pixels, expected);
    }
}

TEST(DecodeDibImage, TurnsTopDownFilesBottomFirst)
{
    BmpPicture topDown24 = Fixture24(Bmp::InfoHeaderBytes);
    // A negative height marks a file whose first row is the top one. The rows are swapped to
    // match, so the picture is the same as Fixture24 and must give the same pixels, with the
    // height reported as positive 2.
    topDown24.height = -2;
    topDown24.rows = {Rows24[1], Rows24[0]};
    Decoded decoded = Decode(BuildBmp(topDown24));
    ASSERT_EQ(decoded.status, DibStatus::Ok);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.pixels, Rgb24);

    BmpPicture topDown8 = Fixture8();
    topDown8.height = -2;
    // The palette depths get their own top-down check. The file's first row is the top, so its
    // five pixels of index 0, colour (10, 20, 30), must come last in the result.
    topDown8.rows = {{0, 0, 0, 0, 0}, {2, 0, 1, 1, 2}};
    decoded = Decode(BuildBmp(topDown8));
    ASSERT_EQ(decoded.status, DibStatus::Ok);
    BmpBytes expected = Rgb8;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), {10, 20, 30});
    EXPECT_EQ(decoded.pixels, expected);
}

// Pictures written by other programs, each against the pixels its writer was given.
TEST(DecodeDibImage, ReadsOtherProgramsPicturesAsTheyWroteThem)
{
    for (const RealPicture& picture : RealPictures) {
        SCOPED_TRACE(picture.name);
        BmpBytes file = ReadFileBytesUtf8(RealPicturePath(picture, ".bmp"));
        BmpBytes expected = ReadFileBytesUtf8(RealPicturePath(picture, ".rgb"));
        // Both files are checked before decoding, so a picture that could not be read fails here
        // and is not mistaken for a decoder refusal.
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(expected.size(), (std::size_t)picture.width * picture.height * 3);
        Decoded decoded = Decode(file);
        ASSERT_EQ(decoded.status, DibStatus::Ok) << decoded.reason;
        EXPECT_EQ(decoded.width, picture.width);
        EXPECT_EQ(decoded.height, picture.height);
        EXPECT_EQ(decoded.pixels, expected);
    }
}

TEST(DecodeDibImage, RefusesOtherHeaderSizesAsUnknownFormat)
{
    for (uint32_t headerBytes : {0u, 16u, 52u, 56u, 64u, 108u, 124u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(headerBytes);
        BmpBytes file = BuildBmp(Fixture24(Bmp::InfoHeaderBytes));
        // Just the size field is patched and the other bytes stay valid, so the refusal must come
        // from the size. The largest value matters for overflow: 14 + 0xFFFFFFFF wraps to 13 in 32
        // bits, which would look like a header that fits.
        PutU32(file, Bmp::HeaderSizeAt, headerBytes);
        Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.status, DibStatus::UnknownFormat);
        EXPECT_EQ(decoded.reason, BmpReason::UnknownHeader);
    }
}

TEST(DecodeDibImage, EmptyInputFailsToOpen)
{
    // These calls bypass Decode because malloc(0) may return null, which Decode would report as
    // out of memory. A null pointer and a valid pointer with length 0 must both count as a failure
    // to open.
    ImageRecord* image = nullptr;
    EXPECT_EQ(DecodeDibImage(nullptr, 0, &image), DibStatus::OpenFailed);
    EXPECT_EQ(image, nullptr);
    unsigned char byte = 'B';
    DibDecodeDetails details = {99, nullptr, 999};
    EXPECT_EQ(DecodeDibImage(&byte, 0, &image, &details), DibStatus::OpenFailed);
    EXPECT_EQ(image, nullptr);
    EXPECT_STREQ(details.reason, BmpReason::NoBytes);
}

// Every cut of a good file, from one byte up to one byte short, is refused without a read
// past its end (the sanitizers watch the reads), for the reason the cut's length calls for.
TEST(DecodeDibImage, RefusesEveryTruncation)
{
    // A used-colour count of 0 together with 256 entries makes the table as long as the depth
    // allows, which leaves a long stretch of cuts between the headers and the pixels.
    BmpPicture wide8 = Fixture8();
    wide8.usedColours = 0;
    wide8.palette.resize(256, BmpColour{5, 5, 5});
    for (const BmpPicture& fixture :
         {Fixture24(Bmp::InfoHeaderBytes), Fixture24(Bmp::CoreHeaderBytes), wide8,
          DepthCases().back().fixture}) {
        BmpBytes file = BuildBmp(fixture);
        ASSERT_EQ(Decode(file).status, DibStatus::Ok);
        std::size_t headersEnd = Bmp::FileHeaderBytes + fixture.headerBytes;
        // Two bytes of the little-endian offset are enough, because the pixels of these small
        // files start far below 65536. For example, 54 header bytes and 256 entries of 4 bytes
        // give 1078, stored as 0x36, 0x04.
        std::size_t pixelsAt = file[Bmp::PixelOffsetAt] | (std::size_t)file[Bmp::PixelOffsetAt + 1]
                                                              << 8;
        // Size 0 is left out because it has a different status, OpenFailed, covered by
        // EmptyInputFailsToOpen.
        for (std::size_t size = 1; size < file.size(); ++size) {
            SCOPED_TRACE(size);
            BmpBytes cut(file.begin(), file.begin() + (std::ptrdiff_t)size);
            Decoded decoded = Decode(cut);
            EXPECT_EQ(decoded.status, DibStatus::ConversionError);
            // The order of the tests matters, since a short cut meets the later conditions too.
            // With a 40-byte header, sizes 1 to 17 cannot hold the header's size field and 18 to
            // 53 end inside the header. A cut inside the colour table is reported as pixels past
            // the end, and a cut exactly at the pixel offset already counts as cut rows.
            const char* reason = size < Bmp::HeaderSizeAt + 4 ? BmpReason::ShorterThanHeaderSize
                                 : size < headersEnd          ? BmpReason::EndInHeader
                                 : size < pixelsAt            ? BmpReason::PixelsPastEnd
                                                              : BmpReason::RowsCut;
            EXPECT_EQ(decoded.reason, reason);
        }
    }
}

// One field of a good file overwritten: value is written little-endian at byte offset at, counted
// from the start of the file, and the decoder must then refuse with reason.
struct Mutation
{
    const char* name;
    BmpPicture fixture;
    std::size_t at;
    uint32_t value;
    int bytes; // 2 or 4
    const char* reason;
};

TEST(DecodeDibImage, RefusesInconsistentFilesWithConversionError)
{
    const BmpPicture f24 = Fixture24(Bmp::InfoHeaderBytes);
    const BmpPicture f8 = Fixture8();
    std::size_t paletteStart = Bmp::FileHeaderBytes + Bmp::InfoHeaderBytes;
    // Several entries sit right on a boundary. The most negative height has no positive
    // counterpart in 32 bits, so it must be refused as too long, not negated. Offset 55 leaves 23
    // of the 24 row bytes. The three-entry table fills bytes 54 to 65, so pixels at 65 still
    // overlap it. Two used colours make the row's index 2 the first one past the table.
    const std::vector<Mutation> mutations = {
        {"not a BM file", f24, Bmp::TypeAt, 0x4142, 2, BmpReason::NoSignature},
        {"no planes", f24, Bmp::InfoPlanesAt, 0, 2, BmpReason::Planes},
        {"two planes", f24, Bmp::InfoPlanesAt, 2, 2, BmpReason::Planes},
        {"bit count 0", f24, Bmp::InfoBitCountAt, 0, 2, BmpReason::BitCount},
        {"bit count 2", f24, Bmp::InfoBitCountAt, 2, 2, BmpReason::BitCount},
        {"bit count 48", f24, Bmp::InfoBitCountAt, 48, 2, BmpReason::BitCount},
        {"16 bits in a core header", Fixture24(Bmp::CoreHeaderBytes), Bmp::CoreBitCountAt, 16, 2,
         BmpReason::WideCoreDepth},
        {"32 bits in a core header", Fixture24(Bmp::CoreHeaderBytes), Bmp::CoreBitCountAt, 32, 2,
         BmpReason::WideCoreDepth},
        {"run-length 8", f8, Bmp::InfoCompressionAt, 1, 4, BmpReason::Compressed},
        {"run-length 4", f8, Bmp::InfoCompressionAt, 2, 4, BmpReason::Compressed},
        {"colour masks", f24, Bmp::InfoCompressionAt, 3, 4, BmpReason::Compressed},
        {"embedded JPEG", f24, Bmp::InfoCompressionAt, 4, 4, BmpReason::Compressed},
        {"width 0", f24, Bmp::InfoWidthAt, 0, 4, BmpReason::Width},
        {"negative width", f24, Bmp::InfoWidthAt, (uint32_t)-3, 4, BmpReason::Width},
        {"height 0", f24, Bmp::InfoHeightAt, 0, 4, BmpReason::Height},
        {"most negative height", f24, Bmp::InfoHeightAt, 0x80000000u, 4, BmpReason::SideTooLong},
        {"width past the side limit", f24, Bmp::InfoWidthAt, 16385, 4, BmpReason::SideTooLong},
        {"huge width", f24, Bmp::InfoWidthAt, 0x7FFFFFFF, 4, BmpReason::SideTooLong},
        {"huge height", f24, Bmp::InfoHeightAt, 0x7FFFFFFF, 4, BmpReason::SideTooLong},
        {"pixels outside the file", f24, Bmp::PixelOffsetAt, 0xFFFFFFF0u, 4,
         BmpReason::PixelsPastEnd},
        {"pixels one byte short", f24, Bmp::PixelOffsetAt,
         Bmp::FileHeaderBytes + Bmp::InfoHeaderBytes + 1, 4, BmpReason::RowsCut},
        {"pixels inside the headers", f24, Bmp::PixelOffsetAt, Bmp::FileHeaderBytes + 20, 4,
         BmpReason::PixelsInHeaders},
        {"pixels on the headers' last byte", f24, Bmp::PixelOffsetAt, (uint32_t)paletteStart - 1, 4,
         BmpReason::PixelsInHeaders},
        {"pixels inside the colour table", f8, Bmp::PixelOffsetAt, (uint32_t)paletteStart + 8, 4,
         BmpReason::PixelsInTable},
        {"pixels on the colour table's last byte", f8, Bmp::PixelOffsetAt,
         (uint32_t)(paletteStart + f8.palette.size() * Bmp::InfoPaletteEntryBytes - 1), 4,
         BmpReason::PixelsInTable},
        {"more used colours than the depth has", f8, Bmp::InfoUsedColoursAt, 257, 4,
         BmpReason::TooManyColours},
        {"index past the used colours", f8, Bmp::InfoUsedColoursAt, 2, 4, BmpReason::PaletteIndex},
    };
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        BmpBytes file = BuildBmp(mutation.fixture);
        // The untouched file must decode first, otherwise a refusal after the patch would prove
        // nothing about the patched field.
        ASSERT_EQ(Decode(file).status, DibStatus::Ok);
        if (mutation.bytes == 2)
            PutU16(file, mutation.at, mutation.value);
        else
            PutU32(file, mutation.at, mutation.value);
        Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.status, DibStatus::ConversionError);
        EXPECT_EQ(decoded.reason, mutation.reason);
    }
}

// A one-row palette picture whose table holds colours entries, as many as it says it uses.
BmpPicture PalettePicture(uint32_t bitCount, int32_t width, uint32_t colours, BmpBytes row)
{
    BmpPicture picture;
    picture.width = width;
    picture.bitCount = bitCount;
    picture.usedColours = colours;
    // The red value i + 1 tells the entries apart and still fits in a byte at the largest table
    // used here, where entry 254 gets 255.
    for (uint32_t i = 0; i < colours; ++i)
        picture.palette.push_back({(unsigned char)(i + 1), 2, 3});
    picture.rows = {row};
    return picture;
}

// An index past the table is caught wherever it stands in the row, the last pixel included,
// and at every palette depth; the refusal tells the table's length, from one colour up to one
// short of a full 8-bit table.
TEST(DecodeDibImage, RefusesPaletteIndexPastTheTable)
{
    struct Case
    {
        std::string name;
        BmpPicture picture; // decodes as it is
        BmpBytes badRow;    // the same row with an index one past the table
    };
    std::vector<Case> cases;
    // The table has three entries, so 3 is the smallest bad index. It is put at each of the five
    // positions in turn, while the other four pixels stay valid.
    for (std::size_t position = 0; position < 5; ++position) {
        Case c = {"8 bits, at pixel " + std::to_string(position) + " of 5", Fixture8(), {}};
        c.badRow = c.picture.rows[0];
        c.badRow[position] = 3;
        cases.push_back(c);
    }
    // In 0x12 the high nibble is the valid index 1 and the low nibble is 2, one past a table of
    // two.
    cases.push_back({"4 bits, in the low nibble", PalettePicture(4, 2, 2, {0x10}), {0x12}});
    // 0x20 is 0010 0000, so the third pixel from the left has index 1 while the table holds just
    // colour 0.
    cases.push_back({"1 bit, in the third pixel", PalettePicture(1, 3, 1, {0x00}), {0x20}});
    // The good pixel is the table's last index and the bad one is the next. The lengths stop at
    // 255 because a byte cannot hold an index past a full table of 256.
    for (uint32_t colours : {1u, 8u, 11u, 108u, 255u})
        cases.push_back({"8 bits, a table of " + std::to_string(colours),
                         PalettePicture(8, 1, colours, {(unsigned char)(colours - 1)}),
                         {(unsigned char)colours}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Decode(BuildBmp(c.picture)).status, DibStatus::Ok);
        BmpPicture bad = c.picture;
        bad.rows = {c.badRow};
        Decoded decoded = Decode(BuildBmp(bad));
        EXPECT_EQ(decoded.status, DibStatus::ConversionError);
        EXPECT_EQ(decoded.reason, BmpReason::PaletteIndex);
        // The table's length must survive the refusal, so that a caller can tell how many colours
        // the bad index went past.
        EXPECT_EQ(decoded.paletteColours, c.picture.usedColours);
    }
}

// 1-bit pictures keep these files small while the decoded block reaches the limits.
BmpPicture Blank1Bit(int32_t width, int32_t height)
{
    BmpPicture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitCount = 1;
    fixture.palette = {{0, 0, 0}, {255, 255, 255}};
    // Widths round up to whole bytes: 16384 pixels take 2048 bytes and 16385 take 2049. The zero
    // bytes make every pixel index 0.
    fixture.rows.assign((std::size_t)height, BmpBytes((std::size_t)(width + 7) / 8, 0));
    return fixture;
}

TEST(DecodeDibImage, EnforcesTheSizeLimits)
{
    // The longest side itself must be accepted, in both directions. The loop below goes one past
    // it, so together they fix the limit to the exact pixel.
    Decoded widest = Decode(BuildBmp(Blank1Bit(DibMaxSide, 1)));
    EXPECT_EQ(widest.status, DibStatus::Ok);
    EXPECT_EQ(widest.pixels.size(), (std::size_t)DibMaxSide * 3);
    EXPECT_EQ(Decode(BuildBmp(Blank1Bit(1, DibMaxSide))).status, DibStatus::Ok);

    // The pixel data is all present, so only the limits can refuse these.
    for (BmpPicture picture : {Blank1Bit(DibMaxSide + 1, 1), Blank1Bit(1, DibMaxSide + 1)}) {
        Decoded decoded = Decode(BuildBmp(picture));
        EXPECT_EQ(decoded.status, DibStatus::ConversionError);
        EXPECT_EQ(decoded.reason, BmpReason::SideTooLong);
    }
    // 16384 x 5462 x 3 bytes is just over 256 MiB.
    EXPECT_GT((uint64_t)DibMaxSide * 5462 * 3, (uint64_t)DibMaxPixelBytes);
    // Both sides are within the side limit here, so the refusal must come from the total size.
    // 16384 * 5462 * 3 is 268468224 bytes against 268435456 for 256 MiB, and one row fewer would
    // fit. The file itself needs about 11 MB of rows.
    Decoded tooLarge = Decode(BuildBmp(Blank1Bit(DibMaxSide, 5462)));
    EXPECT_EQ(tooLarge.status, DibStatus::ConversionError);
    EXPECT_EQ(tooLarge.reason, BmpReason::TooLarge);
}

} // namespace
