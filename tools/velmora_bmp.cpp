// velmora-bmp FILE.bmp [OUT.ppm]: decodes a picture with the program's own BMP decoder, says
// whether it will work as a texture, and optionally writes it as a binary PPM.
#include "render/bmp_decode.h"
#include "render/bmp_decode_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "velmora_version.h"

namespace fs = std::filesystem;

static constexpr int ExitRefused = 1;
static constexpr int ExitUsage = 2;

// The longest file any picture within the decoder's limits needs: both headers, a full colour
// table and rows of 4 bytes a pixel. Anything longer is not read at all.
static constexpr std::size_t LongestFileBytes = FileHeaderBytes + InfoHeaderBytes +
                                                LargestPalette * InfoPaletteEntryBytes +
                                                DibMaxPixelBytes / 3 * 4;

enum class ReadResult
{
    Read,
    Unreadable,
    TooLong,
};

// Reads the file, but never more than one byte past LongestFileBytes, so that a device or a
// huge file cannot make the tool grow without end.
static ReadResult ReadPictureFile(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return ReadResult::Unreadable;
    unsigned char chunk[65536];
    std::size_t got = 0;
    while (bytes->size() <= LongestFileBytes) {
        std::size_t room = LongestFileBytes + 1 - bytes->size();
        got = std::fread(chunk, 1, room < sizeof chunk ? room : sizeof chunk, file);
        if (got == 0)
            break;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return ReadResult::Unreadable;
    return bytes->size() > LongestFileBytes ? ReadResult::TooLong : ReadResult::Read;
}

static int IsPowerOfTwo(int32_t side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

// P6 wants the top row first; the record holds the bottom row first.
static int WritePpmTo(FILE* file, const ImageRecord& image)
{
    int ok = std::fprintf(file, "P6\n%d %d\n255\n", (int)image.width, (int)image.height) > 0;
    std::size_t rowBytes = (std::size_t)image.width * 3;
    for (int32_t row = image.height - 1; ok && row >= 0; --row)
        ok = std::fwrite(image.pixels + (std::size_t)row * rowBytes, 1, rowBytes, file) == rowBytes;
    if (std::fclose(file) != 0)
        ok = 0;
    return ok;
}

// Opens a file of our own beside target, one that did not exist before ("x": never an
// existing file, never through a link).
static FILE* CreateBeside(const fs::path& target, fs::path* created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = target;
        name += ".velmora-bmp-" + std::to_string(attempt);
        FILE* file = std::fopen(name.string().c_str(), "wbx");
        if (file != nullptr) {
            *created = name;
            return file;
        }
    }
    return nullptr;
}

// A regular file, or a name not yet taken, is replaced only by a whole picture: it is written
// beside it and then moved into place, so a failed write leaves the old file as it was. Anything
// else (a device, a FIFO, a link to one) is written straight through and never removed. On a
// failure only the file this tool created is removed.
static int WritePpm(const char* path, const ImageRecord& image)
{
    std::error_code statusError;
    fs::file_status status = fs::status(path, statusError); // follows links
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        FILE* file = std::fopen(path, "wb");
        return file != nullptr && WritePpmTo(file, image);
    }

    // A link to a regular file keeps the link and replaces the file it names.
    std::error_code error;
    fs::path target = fs::exists(status) ? fs::canonical(path, error) : fs::path(path);
    if (error)
        return 0;
    fs::path temporary;
    FILE* file = CreateBeside(target, &temporary);
    if (file == nullptr)
        return 0;
    int ok = WritePpmTo(file, image);
    if (ok && fs::exists(status))
        fs::permissions(temporary, status.permissions(), error);
    if (ok)
        fs::rename(temporary, target, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velmora-bmp %s\n", VELMORA_VERSION_TEXT);
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: velmora-bmp FILE.bmp [OUT.ppm]\n");
        return ExitUsage;
    }
    const char* path = argv[1];
    const char* outPath = argc == 3 ? argv[2] : nullptr;

    std::vector<unsigned char> bytes;
    ReadResult read = ReadPictureFile(path, &bytes);
    if (read == ReadResult::TooLong) {
        std::fprintf(stderr,
                     "velmora-bmp: %s is longer than %zu bytes, more than any picture the "
                     "decoder accepts needs\n",
                     path, LongestFileBytes);
        return ExitRefused;
    }
    ImageRecord* image = nullptr;
    DibDecodeDetails details = {0, "cannot be read"};
    DibStatus status = DibStatus::OpenFailed;
    if (read == ReadResult::Read)
        status = DecodeDibImage(bytes.data(), bytes.size(), &image, &details);
    if (status != DibStatus::Ok) {
        // The loader's text, its line feed moved behind the reason.
        std::string text = DibStatusText(status);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (status == DibStatus::OpenFailed)
            std::fprintf(stderr, text.c_str(), path);
        else
            std::fputs(text.c_str(), stderr);
        std::fprintf(stderr, " (%s)\n", details.reason);
        return ExitRefused;
    }

    int texture = IsPowerOfTwo(image->width) && IsPowerOfTwo(image->height);
    std::printf("%s: %d x %d, %u-bit\n", path, (int)image->width, (int)image->height,
                (unsigned)details.fileBitCount);
    std::printf(texture ? "texture: yes, both sides are powers of two\n"
                        : "texture: no, OpenGL 1.1 needs both sides to be powers of two\n");

    int result = 0;
    if (outPath != nullptr) {
        if (WritePpm(outPath, *image))
            std::printf("wrote %s\n", outPath);
        else {
            std::fprintf(stderr, "velmora-bmp: cannot write %s\n", outPath);
            result = ExitRefused;
        }
    }
    std::free(image->pixels);
    std::free(image);
    return result;
}
