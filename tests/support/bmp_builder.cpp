/*
 * Assembles BMP files in memory from a field-by-field description and writes them to disk.
 * BuildBmp lays out headers, palette and rows through the two little-endian writers, and leaves
 * the size fields until the rows are in. It does not check the description for consistency, so a
 * test can ask for a file whose fields and rows disagree. PlainBmp fills in a simple description
 * to start from.
 */
#include "tests/support/bmp_builder.h"

#include <cstdio>

void PutU16(BmpBytes& file, std::size_t at, uint32_t value)
{
    // The casts keep only the low 16 bits, low byte first: 0x4D42 is stored as 42 4D.
    file[at] = (unsigned char)value;
    file[at + 1] = (unsigned char)(value >> 8);
}

void PutU32(BmpBytes& file, std::size_t at, uint32_t value)
{
    PutU16(file, at, value & 0xFFFF);
    PutU16(file, at + 2, value >> 16);
}

BmpBytes BuildBmp(const BmpPicture& picture)
{
    uint32_t entryBytes = picture.headerBytes == Bmp::CoreHeaderBytes ? Bmp::CorePaletteEntryBytes
                                                                      : Bmp::InfoPaletteEntryBytes;
    std::size_t paletteAt = Bmp::FileHeaderBytes + picture.headerBytes;
    // Two colours after a 40-byte header put the pixels at 14 + 40 + 2 * 4 = 62; after a 12-byte
    // one, at 14 + 12 + 2 * 3 = 32.
    std::size_t offset = paletteAt + picture.palette.size() * entryBytes;
    std::size_t infoEnd = Bmp::FileHeaderBytes + Bmp::InfoHeaderBytes;
    // At least 54 bytes, so that the fixed-place writes below stay inside the buffer even for a
    // shorter header.
    BmpBytes file(offset < infoEnd ? infoEnd : offset);
    PutU16(file, Bmp::TypeAt, Bmp::Signature);
    PutU32(file, Bmp::PixelOffsetAt, (uint32_t)offset);
    PutU32(file, Bmp::HeaderSizeAt, picture.headerBytes);
    if (picture.headerBytes == Bmp::CoreHeaderBytes) {
        PutU16(file, Bmp::CoreWidthAt, (uint32_t)picture.width);
        PutU16(file, Bmp::CoreHeightAt, (uint32_t)picture.height);
        PutU16(file, Bmp::CorePlanesAt, 1);
        PutU16(file, Bmp::CoreBitCountAt, picture.bitCount);
    } else {
        PutU32(file, Bmp::InfoWidthAt, (uint32_t)picture.width);
        PutU32(file, Bmp::InfoHeightAt, (uint32_t)picture.height);
        PutU16(file, Bmp::InfoPlanesAt, 1);
        PutU16(file, Bmp::InfoBitCountAt, picture.bitCount);
        PutU32(file, Bmp::InfoCompressionAt, Bmp::Uncompressed);
        // Comes from the description and not from palette.size(), so the two may differ.
        PutU32(file, Bmp::InfoUsedColoursAt, picture.usedColours);
    }
    // A header shorter than the 40 fields keeps only its own bytes.
    file.resize(offset);

    std::size_t at = paletteAt;
    for (const BmpColour& colour : picture.palette) {
        file[at] = colour.blue;
        file[at + 1] = colour.green;
        file[at + 2] = colour.red;
        if (entryBytes == Bmp::InfoPaletteEntryBytes)
            file[at + 3] = picture.paletteReserved;
        at += entryBytes;
    }
    for (const BmpBytes& row : picture.rows) {
        file.insert(file.end(), row.begin(), row.end());
        // Padding is counted from the first pixel byte, since offset itself need not be a multiple
        // of 4. A 3-byte row gets one filler byte.
        while ((file.size() - offset) % Bmp::RowAlignment != 0)
            file.push_back(picture.rowFiller);
    }
    // A header too short to hold this field must be skipped, or the write would land in the
    // palette or the rows.
    if (picture.headerBytes != Bmp::CoreHeaderBytes && picture.headerBytes >= Bmp::InfoHeaderBytes)
        PutU32(file, Bmp::InfoImageBytesAt, (uint32_t)(file.size() - offset));
    PutU32(file, Bmp::FileSizeAt, (uint32_t)file.size());
    return file;
}

BmpPicture PlainBmp(int32_t width, int32_t height, BmpColour colour)
{
    BmpPicture picture;
    picture.width = width;
    picture.height = height;
    BmpBytes row;
    for (int32_t x = 0; x < width; ++x)
        row.insert(row.end(), {colour.blue, colour.green, colour.red});
    // A negative height stays in the header while its magnitude counts the rows: -3 gives three.
    picture.rows.assign((std::size_t)(height < 0 ? -height : height), row);
    return picture;
}

int WriteBmpFile(const std::string& path, const BmpBytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    int ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a failed write; it can also report
    // buffered bytes that did not reach the disk.
    return std::fclose(file) == 0 && ok;
}
