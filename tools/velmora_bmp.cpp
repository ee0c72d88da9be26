// velmora-bmp FILE.bmp [OUT.ppm]: decodes a picture with the program's own BMP decoder, says
// whether it will work as a texture, and optionally writes it as a binary PPM.
#include "render/bmp_decode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velmora_version.h"

static constexpr int ExitRefused = 1;
static constexpr int ExitUsage = 2;

// Offsets of the header-size field and of the bit count behind each header kind.
static constexpr std::size_t HeaderSizeAt = 14;
static constexpr std::size_t InfoBitCountAt = 28;
static constexpr std::size_t CoreBitCountAt = 24;
static constexpr unsigned char InfoHeaderBytes = 40;

// Reads the whole file; an unreadable file gives 0 like the loader's failed open.
static int ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 0;
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    int ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

static int IsPowerOfTwo(int32_t side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

// Only called on a file the decoder accepted, so both fields are there.
static unsigned BitCountOf(const std::vector<unsigned char>& bytes)
{
    std::size_t at = bytes[HeaderSizeAt] == InfoHeaderBytes ? InfoBitCountAt : CoreBitCountAt;
    return (unsigned)bytes[at] | ((unsigned)bytes[at + 1] << 8);
}

// P6 wants the top row first; the record holds the bottom row first.
static int WritePpm(const char* path, const ImageRecord& image)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return 0;
    int ok = std::fprintf(file, "P6\n%d %d\n255\n", (int)image.width, (int)image.height) > 0;
    std::size_t rowBytes = (std::size_t)image.width * 3;
    for (int32_t row = image.height - 1; ok && row >= 0; --row)
        ok = std::fwrite(image.pixels + (std::size_t)row * rowBytes, 1, rowBytes, file) == rowBytes;
    if (std::fclose(file) != 0)
        ok = 0;
    if (!ok)
        std::remove(path);
    return ok;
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
    ImageRecord* image = nullptr;
    DibStatus status = DibStatus::OpenFailed;
    if (ReadWholeFile(path, &bytes))
        status = DecodeDibImage(bytes.data(), bytes.size(), &image);
    if (status != DibStatus::Ok) {
        if (status == DibStatus::OpenFailed)
            std::fprintf(stderr, DibStatusText(status), path);
        else
            std::fprintf(stderr, "%s\n", DibStatusText(status));
        return ExitRefused;
    }

    int texture = IsPowerOfTwo(image->width) && IsPowerOfTwo(image->height);
    std::printf("%s: %d x %d, %u-bit\n", path, (int)image->width, (int)image->height,
                BitCountOf(bytes));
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
