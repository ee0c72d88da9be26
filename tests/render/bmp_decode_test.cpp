/*
 * Tests the decoding of BMP files held in memory and the texts for its status codes. Each picture
 * is described as a DibFixture, turned into file bytes by MakeBmp and passed through Decode, which
 * copies the result out and releases it before the test compares. The refusal tests start from a
 * file that decodes, then cut it short or overwrite one header field with PutU16 or PutU32, so
 * that the damage alone explains the status. Expected pixels are tightly packed RGB with the
 * bottom row first.
 */
#include "render/bmp_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Red first, as in the decoded pixels; MakeBmp writes the entries to the file blue first.
struct Rgb
{
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// A BMP file described field by field. Rows are given in the file's own order and without
// filler; the builder pads each row to 4 bytes with 0xEE so that leaked filler shows.
struct DibFixture
{
    // 12 selects the core header, any other value the layout of the 40-byte information header.
    uint32_t headerBytes = 40;
    int32_t width = 1;
    // A negative height means that the rows are given top first.
    int32_t height = 1;
    uint32_t bitCount = 24;
    // 0 stands for the full table of the depth, such as 256 entries at 8 bits. MakeBmp writes this
    // only for the information header, as the core header has no such field.
    uint32_t usedColours = 0;
    std::vector<Rgb> palette;
    std::vector<Bytes> rows;
};

// Field offsets in the file.
constexpr std::size_t TypeAt = 0;
// Offsets count from the start of the file, so they include the 14-byte file header: the
// information header's bit count is at 14 + 14 = 28, the core header's at 14 + 10 = 24.
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t HeaderSizeAt = 14;
constexpr std::size_t InfoWidthAt = 18;
constexpr std::size_t InfoHeightAt = 22;
constexpr std::size_t InfoPlanesAt = 26;
constexpr std::size_t InfoBitCountAt = 28;
constexpr std::size_t InfoCompressionAt = 30;
constexpr std::size_t InfoUsedColoursAt = 46;
constexpr std::size_t CoreBitCountAt = 24;

// Writes the low byte first, as BMP files do: 0x4D42 becomes 0x42, 0x4D, the letters BM. The bytes
// must already exist, since nothing here grows the file.
void PutU16(Bytes& file, std::size_t at, uint32_t value)
{
    file[at] = (unsigned char)value;
    file[at + 1] = (unsigned char)(value >> 8);
}

void PutU32(Bytes& file, std::size_t at, uint32_t value)
{
    PutU16(file, at, value & 0xFFFF);
    PutU16(file, at + 2, value >> 16);
}

// The fixture is not checked for consistency: rows, palette and dimensions must agree, or the file
// is a damaged one.
Bytes MakeBmp(const DibFixture& fixture)
{
    uint32_t entryBytes = fixture.headerBytes == 12 ? 3 : 4;
    // The pixels follow the headers and the table directly. For Fixture8 that is 14 + 40 + 3 * 4 =
    // 66.
    std::size_t offset = 14 + fixture.headerBytes + fixture.palette.size() * entryBytes;
    // The vector starts zero-filled, so fields not written below stay 0, among them the
    // compression field, where 0 means uncompressed.
    Bytes file(offset);
    PutU16(file, TypeAt, 0x4D42);
    PutU32(file, PixelOffsetAt, (uint32_t)offset);
    PutU32(file, HeaderSizeAt, fixture.headerBytes);
    if (fixture.headerBytes == 12) {
        PutU16(file, 18, (uint32_t)fixture.width);
        PutU16(file, 20, (uint32_t)fixture.height);
        PutU16(file, 22, 1);
        PutU16(file, CoreBitCountAt, fixture.bitCount);
    } else {
        PutU32(file, InfoWidthAt, (uint32_t)fixture.width);
        // The cast keeps the bits of a negative height: -2 is stored as 0xFFFFFFFE.
        PutU32(file, InfoHeightAt, (uint32_t)fixture.height);
        PutU16(file, InfoPlanesAt, 1);
        PutU16(file, InfoBitCountAt, fixture.bitCount);
        PutU32(file, InfoUsedColoursAt, fixture.usedColours);
    }
    std::size_t at = 14 + fixture.headerBytes;
    for (const Rgb& colour : fixture.palette) {
        file[at] = colour.blue;
        file[at + 1] = colour.green;
        file[at + 2] = colour.red;
        if (entryBytes == 4)
            file[at + 3] = 0x77; // reserved, must be ignored
        at += entryBytes;
    }
    for (const Bytes& row : fixture.rows) {
        file.insert(file.end(), row.begin(), row.end());
        // Padding is counted from the first pixel byte, not from the start of the file, because a
        // core header can put the pixels at an offset such as 26 that is no multiple of 4. A
        // 9-byte row gets 3 filler bytes.
        while ((file.size() - offset) % 4 != 0)
            file.push_back(0xEE);
    }
    // Offset 2 holds the size of the whole file, known only once the rows are in.
    PutU32(file, 2, (uint32_t)file.size());
    return file;
}

struct Decoded
{
    DibStatus status;
    int32_t width;
    int32_t height;
    Bytes pixels;
};

// Decodes and copies the result out, so every test frees the record the way a caller must.
// The file goes in a block of its own exact size (a vector may hold spare bytes behind it), so
// the address sanitizer reports any read past its last byte, such as a row's vector load.
Decoded Decode(const Bytes& file)
{
    unsigned char* exact = (unsigned char*)std::malloc(file.size());
    EXPECT_NE(exact, nullptr);
    if (exact == nullptr)
        return {DibStatus::OutOfMemory, 0, 0, {}};
    std::memcpy(exact, file.data(), file.size());
    ImageRecord* image = (ImageRecord*)&file; // any non-null value: must be overwritten
    Decoded result{DecodeDibImage(exact, file.size(), &image), 0, 0, {}};
    // The input is released before any pixel is read, so a record that still pointed into the file
    // would be reported by the address sanitizer.
    std::free(exact);
    if (result.status != DibStatus::Ok) {
        // A failed decode must leave null behind, so the caller has nothing to free.
        EXPECT_EQ(image, nullptr);
        return result;
    }
    result.width = image->width;
    result.height = image->height;
    // Three bytes per pixel with no filler between rows, whatever the depth of the file.
    result.pixels.assign(image->pixels,
                         image->pixels + (std::size_t)image->width * image->height * 3);
    // Record and pixels are separate blocks, both from malloc. The pixels go first because their
    // pointer is in the record.
    std::free(image->pixels);
    std::free(image);
    return result;
}

// A 3 x 2 24-bit picture, bottom row first, with 3 filler bytes in each row.
const std::vector<Bytes> Rows24 = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9},
    {10, 11, 12, 13, 14, 15, 16, 17, 18},
};
// Rows24 with the first and third byte of each pixel exchanged.
const Bytes Rgb24 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};

DibFixture Fixture24(uint32_t headerBytes)
{
    DibFixture fixture;
    fixture.headerBytes = headerBytes;
    fixture.width = 3;
    fixture.height = 2;
    fixture.rows = Rows24;
    return fixture;
}

// An 8-bit picture using three colours of its table.
DibFixture Fixture8()
{
    DibFixture fixture;
    fixture.width = 5;
    fixture.height = 1;
    fixture.bitCount = 8;
    // Only three entries are in the file, so index 3 is the first one past the table.
    fixture.usedColours = 3;
    fixture.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    fixture.rows = {{2, 0, 1, 1, 2}};
    return fixture;
}
const Bytes Rgb8 = {70, 80, 90, 10, 20, 30, 40, 50, 60, 40, 50, 60, 70, 80, 90};

struct DepthCase
{
    const char* name;
    DibFixture fixture;
    Bytes expected; // bottom row first
};

// Works on its own copy, so the fixture passed in stays as it was.
DibFixture With(DibFixture fixture, uint32_t headerBytes)
{
    fixture.headerBytes = headerBytes;
    return fixture;
}

// RefusesEveryTruncation takes the last case of this list through back(), so a case appended after
// the 1-bit one would replace it there.
std::vector<DepthCase> DepthCases()
{
    std::vector<DepthCase> cases;
    cases.push_back({"24 bits, information header, filler dropped", Fixture24(40), Rgb24});
    cases.push_back({"24 bits, core header", Fixture24(12), Rgb24});

    DibFixture f32;
    f32.width = 2;
    f32.height = 2;
    f32.bitCount = 32;
    f32.rows = {{1, 2, 3, 0xAA, 4, 5, 6, 0xBB}, {7, 8, 9, 0xCC, 10, 11, 12, 0xDD}};
    cases.push_back({"32 bits, fourth byte dropped", f32, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}});

    // 5-5-5, little-endian words: 0x7C00 red, 0x83E0 green with the unused top bit set,
    // 0x4211 = (16, 16, 17) which widens to (132, 132, 140); 0x001F blue, 0x7FFF white.
    DibFixture f16;
    f16.width = 3;
    f16.height = 2;
    f16.bitCount = 16;
    f16.rows = {{0x00, 0x7C, 0xE0, 0x83, 0x11, 0x42}, {0x1F, 0x00, 0x00, 0x00, 0xFF, 0x7F}};
    // The widened values repeat the top bits of the five: 16 gives 128 + 4 = 132, 17 gives 136 + 4
    // = 140 and 31 gives 248 + 7 = 255.
    cases.push_back({"16 bits 5-5-5",
                     f16,
                     {255, 0, 0, 0, 255, 0, 132, 132, 140, 0, 0, 255, 0, 0, 0, 255, 255, 255}});

    cases.push_back({"8 bits, 4-byte entries, three used colours", Fixture8(), Rgb8});
    DibFixture f8core = With(Fixture8(), 12);
    // A core header cannot state a colour count, so the table is filled up to all 256 entries.
    // Index 255 in the row shows that the last 3-byte entry is found at the right place.
    f8core.usedColours = 0;
    for (int i = 3; i < 256; ++i)
        f8core.palette.push_back({0, 0, 0});
    f8core.palette[255] = {1, 2, 3};
    f8core.rows = {{2, 0, 1, 255, 2}};
    cases.push_back({"8 bits, core header, 3-byte entries",
                     f8core,
                     {70, 80, 90, 10, 20, 30, 40, 50, 60, 1, 2, 3, 70, 80, 90}});

    // Used-colour count 0: the whole 16-entry table, index 15 included.
    DibFixture f4;
    f4.width = 3;
    f4.height = 1;
    f4.bitCount = 4;
    // Entry i is (16i, i, 255 - i), so each index can be told from its colour: index 2 gives 32,
    // 2, 253.
    for (int i = 0; i < 16; ++i)
        f4.palette.push_back({(unsigned char)(i * 16), (unsigned char)i, (unsigned char)(255 - i)});
    // The nibbles are 1, 15, 2 and 0; the last lies past the width of 3 and must not yield a
    // pixel.
    f4.rows = {{0x1F, 0x20}};
    cases.push_back(
        {"4 bits, high nibble first, full table", f4, {16, 1, 254, 240, 15, 240, 32, 2, 253}});

    DibFixture f1;
    f1.headerBytes = 12;
    f1.width = 10;
    f1.height = 1;
    f1.bitCount = 1;
    f1.palette = {{1, 2, 3}, {200, 201, 202}};
    // Ten pixels take two bytes, and the low six bits of the second are unused.
    f1.rows = {{0xB0, 0x40}}; // 1011 0000 01: leftmost pixel in the high bit
    Bytes rgb1;
    for (int bit : {1, 0, 1, 1, 0, 0, 0, 0, 0, 1})
        rgb1.insert(rgb1.end(), {(unsigned char)(bit ? 200 : 1), (unsigned char)(bit ? 201 : 2),
                                 (unsigned char)(bit ? 202 : 3)});
    cases.push_back({"1 bit, core header", f1, rgb1});
    return cases;
}

TEST(DecodeDibImage, ConvertsEachDepthToBottomFirstRgbRows)
{
    for (const DepthCase& depthCase : DepthCases()) {
        SCOPED_TRACE(depthCase.name);
        Decoded decoded = Decode(MakeBmp(depthCase.fixture));
        ASSERT_EQ(decoded.status, DibStatus::Ok);
        EXPECT_EQ(decoded.width, depthCase.fixture.width);
        // The direct comparison holds because every case has a positive height; a top-down fixture
        // would decode to the opposite sign.
        EXPECT_EQ(decoded.height, depthCase.fixture.height);
        EXPECT_EQ(decoded.pixels, depthCase.expected);
    }
}

// Every row width from 1 to 70 pixels, so that the 16-pixel blocks and every tail length of
// the 24-bit swap are met; expected bytes come straight from the pattern.
TEST(DecodeDibImage, SwapsBlueAndRedAtEveryRowWidth)
{
    // A row of 24-bit pixels needs width mod 4 filler bytes, so these widths also meet every
    // filler length from 0 to 3.
    for (int32_t width = 1; width <= 70; ++width) {
        SCOPED_TRACE(width);
        DibFixture fixture;
        fixture.width = width;
        fixture.height = 3;
        Bytes expected;
        for (int32_t y = 0; y < fixture.height; ++y) {
            Bytes row;
            for (int32_t x = 0; x < width; ++x) {
                // The casts keep the value modulo 256. Blue and red can never be equal in a pixel:
                // that would need 8x + 4y to be 255 modulo 256, and the left side is even. A pixel
                // left unswapped therefore always shows.
                unsigned char blue = (unsigned char)(x * 7 + y);
                unsigned char green = (unsigned char)(x * 11 + 100);
                unsigned char red = (unsigned char)(255 - x - y * 3);
                row.insert(row.end(), {blue, green, red});
                expected.insert(expected.end(), {red, green, blue});
            }
            fixture.rows.push_back(row);
        }
        Decoded decoded = Decode(MakeBmp(fixture));
        ASSERT_EQ(decoded.status, DibStatus::Ok);
        EXPECT_EQ(decoded.pixels, expected);
    }
}

TEST(DecodeDibImage, TurnsTopDownFilesBottomFirst)
{
    DibFixture topDown24 = Fixture24(40);
    topDown24.height = -2;
    // The same picture with its rows stored top first, so the pixels must come out equal to Rgb24
    // and the height as plain 2.
    topDown24.rows = {Rows24[1], Rows24[0]};
    Decoded decoded = Decode(MakeBmp(topDown24));
    ASSERT_EQ(decoded.status, DibStatus::Ok);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.pixels, Rgb24);

    DibFixture topDown8 = Fixture8();
    topDown8.height = -2;
    // The first row in the file is the top one, all index 0, so its five pixels of 10, 20, 30 come
    // last in the expected bytes.
    topDown8.rows = {{0, 0, 0, 0, 0}, {2, 0, 1, 1, 2}};
    decoded = Decode(MakeBmp(topDown8));
    ASSERT_EQ(decoded.status, DibStatus::Ok);
    Bytes expected = Rgb8;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), {10, 20, 30});
    EXPECT_EQ(decoded.pixels, expected);
}

TEST(DecodeDibImage, RefusesOtherHeaderSizesAsUnknownFormat)
{
    // 12 and 40 are the accepted sizes. The largest value here would wrap round in 32 bits if 14
    // were added to it, giving 13.
    for (uint32_t headerBytes : {0u, 16u, 52u, 56u, 64u, 108u, 124u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(headerBytes);
        Bytes file = MakeBmp(Fixture24(40));
        PutU32(file, HeaderSizeAt, headerBytes);
        EXPECT_EQ(Decode(file).status, DibStatus::UnknownFormat);
    }
}

TEST(DecodeDibImage, EmptyInputFailsToOpen)
{
    // Called directly, since Decode has no way to pass a null buffer.
    ImageRecord* image = nullptr;
    EXPECT_EQ(DecodeDibImage(nullptr, 0, &image), DibStatus::OpenFailed);
    EXPECT_EQ(image, nullptr);
    unsigned char byte = 'B';
    EXPECT_EQ(DecodeDibImage(&byte, 0, &image), DibStatus::OpenFailed);
    EXPECT_EQ(image, nullptr);
}

// Every cut of a good file, from one byte up to one byte short, is refused without a read
// past its end (the sanitizers watch the reads).
TEST(DecodeDibImage, RefusesEveryTruncation)
{
    DibFixture wide8 = Fixture8();
    // With a count of 0 the file must hold all 256 entries, which gives the cuts a long table to
    // fall into.
    wide8.usedColours = 0;
    wide8.palette.resize(256, Rgb{5, 5, 5});
    for (const DibFixture& fixture :
         {Fixture24(40), Fixture24(12), wide8, DepthCases().back().fixture}) {
        Bytes file = MakeBmp(fixture);
        ASSERT_EQ(Decode(file).status, DibStatus::Ok);
        // Starts at 1, because an empty file has a different status, OpenFailed.
        for (std::size_t size = 1; size < file.size(); ++size) {
            SCOPED_TRACE(size);
            Bytes cut(file.begin(), file.begin() + (std::ptrdiff_t)size);
            // This includes cuts that lose nothing but the filler of the last row: the 78-byte
            // file from Fixture24(40) is refused at 75 bytes although every pixel is there. Cuts
            // inside the header give this status too, not UnknownFormat.
            EXPECT_EQ(Decode(cut).status, DibStatus::ConversionError);
        }
    }
}

// One header field to overwrite in an otherwise good file; the offset counts from the start of the
// file.
struct Mutation
{
    const char* name;
    DibFixture fixture;
    std::size_t at;
    uint32_t value;
    int bytes; // 2 or 4
};

TEST(DecodeDibImage, RefusesInconsistentFilesWithConversionError)
{
    const DibFixture f24 = Fixture24(40);
    const DibFixture f8 = Fixture8();
    std::size_t paletteStart = 14 + 40;
    // Some values sit right at a border. Pixels moved from 54 to 55 leave 23 of the 24 bytes
    // needed. Offset 62 lies inside the Fixture8 table, which ends at 66. A colour count of 2
    // makes the index 2 in its row invalid. The most negative height has no positive counterpart
    // in 32 bits.
    const std::vector<Mutation> mutations = {
        {"not a BM file", f24, TypeAt, 0x4142, 2},
        {"no planes", f24, InfoPlanesAt, 0, 2},
        {"two planes", f24, InfoPlanesAt, 2, 2},
        {"bit count 0", f24, InfoBitCountAt, 0, 2},
        {"bit count 2", f24, InfoBitCountAt, 2, 2},
        {"bit count 48", f24, InfoBitCountAt, 48, 2},
        {"16 bits in a core header", Fixture24(12), CoreBitCountAt, 16, 2},
        {"32 bits in a core header", Fixture24(12), CoreBitCountAt, 32, 2},
        {"run-length 8", f8, InfoCompressionAt, 1, 4},
        {"run-length 4", f8, InfoCompressionAt, 2, 4},
        {"colour masks", f24, InfoCompressionAt, 3, 4},
        {"embedded JPEG", f24, InfoCompressionAt, 4, 4},
        {"width 0", f24, InfoWidthAt, 0, 4},
        {"negative width", f24, InfoWidthAt, (uint32_t)-3, 4},
        {"height 0", f24, InfoHeightAt, 0, 4},
        {"most negative height", f24, InfoHeightAt, 0x80000000u, 4},
        {"width past the side limit", f24, InfoWidthAt, 16385, 4},
        {"huge width", f24, InfoWidthAt, 0x7FFFFFFF, 4},
        {"huge height", f24, InfoHeightAt, 0x7FFFFFFF, 4},
        {"pixels outside the file", f24, PixelOffsetAt, 0xFFFFFFF0u, 4},
        {"pixels one byte short", f24, PixelOffsetAt, 14 + 40 + 1, 4},
        {"pixels inside the headers", f24, PixelOffsetAt, 14 + 20, 4},
        {"pixels inside the colour table", f8, PixelOffsetAt, (uint32_t)paletteStart + 8, 4},
        {"more used colours than the depth has", f8, InfoUsedColoursAt, 257, 4},
        {"index past the used colours", f8, InfoUsedColoursAt, 2, 4},
    };
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        Bytes file = MakeBmp(mutation.fixture);
        // Proves the untouched file good, so the one changed field must cause the refusal below.
        ASSERT_EQ(Decode(file).status, DibStatus::Ok);
        if (mutation.bytes == 2)
            PutU16(file, mutation.at, mutation.value);
        else
            PutU32(file, mutation.at, mutation.value);
        EXPECT_EQ(Decode(file).status, DibStatus::ConversionError);
    }
}

// An index past the table is caught wherever it stands in the row, the last pixel included,
// and at every palette depth.
TEST(DecodeDibImage, RefusesPaletteIndexPastTheTable)
{
    for (std::size_t position = 0; position < 5; ++position) {
        SCOPED_TRACE(position);
        DibFixture fixture = Fixture8();
        fixture.rows[0][position] = 3;
        EXPECT_EQ(Decode(MakeBmp(fixture)).status, DibStatus::ConversionError);
    }

    DibFixture f4;
    f4.width = 2;
    f4.bitCount = 4;
    f4.usedColours = 2;
    f4.palette = {{1, 1, 1}, {2, 2, 2}};
    f4.rows = {{0x10}};
    ASSERT_EQ(Decode(MakeBmp(f4)).status, DibStatus::Ok);
    // The nibbles are now 1 and 2, and with two entries index 2 is the first invalid one.
    f4.rows = {{0x12}};
    EXPECT_EQ(Decode(MakeBmp(f4)).status, DibStatus::ConversionError);

    DibFixture f1;
    f1.width = 3;
    f1.bitCount = 1;
    f1.usedColours = 1;
    f1.palette = {{9, 9, 9}};
    f1.rows = {{0x00}};
    ASSERT_EQ(Decode(MakeBmp(f1)).status, DibStatus::Ok);
    // 0x20 is 0010 0000 in binary, so the third and last pixel has index 1 in a table of one
    // entry.
    f1.rows = {{0x20}};
    EXPECT_EQ(Decode(MakeBmp(f1)).status, DibStatus::ConversionError);
}

// 1-bit pictures keep these files small while the decoded block reaches the limits.
DibFixture Blank1Bit(int32_t width, int32_t height)
{
    DibFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitCount = 1;
    fixture.palette = {{0, 0, 0}, {255, 255, 255}};
    // Rounds up to whole bytes: 16384 pixels take 2048 bytes, 16385 take 2049. The height must be
    // positive here, as it becomes the number of rows.
    fixture.rows.assign((std::size_t)height, Bytes((std::size_t)(width + 7) / 8, 0));
    return fixture;
}

TEST(DecodeDibImage, EnforcesTheSizeLimits)
{
    // A side of exactly DibMaxSide is still accepted, in either direction; one more is refused.
    Decoded widest = Decode(MakeBmp(Blank1Bit(DibMaxSide, 1)));
    EXPECT_EQ(widest.status, DibStatus::Ok);
    EXPECT_EQ(widest.pixels.size(), (std::size_t)DibMaxSide * 3);
    EXPECT_EQ(Decode(MakeBmp(Blank1Bit(1, DibMaxSide))).status, DibStatus::Ok);

    // The pixel data is all present, so only the limits can refuse these.
    EXPECT_EQ(Decode(MakeBmp(Blank1Bit(DibMaxSide + 1, 1))).status, DibStatus::ConversionError);
    EXPECT_EQ(Decode(MakeBmp(Blank1Bit(1, DibMaxSide + 1))).status, DibStatus::ConversionError);
    // 16384 x 5462 x 3 bytes is just over 256 MiB.
    EXPECT_GT((uint64_t)DibMaxSide * 5462 * 3, (uint64_t)DibMaxPixelBytes);
    // Both sides are within their limit, so only the byte limit can refuse this. A row decodes to
    // 49152 bytes and 268435456 / 49152 is about 5461.3, which makes 5462 the first height over
    // it.
    EXPECT_EQ(Decode(MakeBmp(Blank1Bit(DibMaxSide, 5462))).status, DibStatus::ConversionError);
}

TEST(DibStatusText, GivesTheLoaderTexts)
{
    // Of the four texts only this one is a format, with a %s to fill in, and only this one ends in
    // a line break.
    EXPECT_STREQ(DibStatusText(DibStatus::OpenFailed), "Failed to open DIB file %s.\n");
    EXPECT_STREQ(DibStatusText(DibStatus::UnknownFormat), "Unknown DIB file format.");
    EXPECT_STREQ(DibStatusText(DibStatus::ConversionError), "Image file conversion error.");
    EXPECT_STREQ(DibStatusText(DibStatus::OutOfMemory), "Out of memory.");
}

} // namespace
