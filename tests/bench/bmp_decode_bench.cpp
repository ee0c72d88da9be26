// Decoding 1024 x 1024 pictures held in memory: ours, stb_image on the same bytes, and a
// memcpy of the decoded size into a freshly allocated block (the floor: we allocate too).
#include "bmp_decode/bmp_decode.h"

#include "tests/support/bmp_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static constexpr uint32_t BenchSide = 1024;
// The cast comes first so the product is worked out in size_t: 1024 * 1024 * 3 = 3145728 bytes.
static constexpr std::size_t DecodedBytes = (std::size_t)BenchSide * BenchSide * 3;

// A bottom-up file with a 40-byte header and a pseudo-random picture (no runs to exploit).
static BmpBytes MakeBenchBmp(uint32_t bitCount)
{
    uint32_t seed = 12345;
    // The seed wraps modulo 2^32 and the top byte is taken, because the low bits of such a
    // generator repeat after short cycles.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (unsigned char)(seed >> 24);
    };
    BmpPicture picture;
    picture.width = (int32_t)BenchSide;
    picture.height = (int32_t)BenchSide;
    picture.bitCount = bitCount;
    picture.paletteReserved = 0;
    if (bitCount <= 8) {
        picture.palette.resize((std::size_t)1 << bitCount);
        for (BmpColour& colour : picture.palette) {
            colour.blue = next();
            colour.green = next();
            colour.red = next();
            next(); // the reserved byte's turn
        }
    }
    // A row is 1024 * 24 / 8 = 3072 bytes, or 1024 at 8 bits. Both are multiples of four, so the
    // rows need no filler.
    picture.rows.assign(BenchSide, BmpBytes(BenchSide * bitCount / 8));
    for (BmpBytes& row : picture.rows)
        for (unsigned char& byte : row)
            byte = next();
    return BuildBmp(picture);
}

// Both files are built on the first call, whichever depth asks, and kept for the whole run. The
// benchmarks call this before their timed loop, so building is not measured. Any depth other than
// 24 gets the 8-bit file.
static const std::vector<unsigned char>& BenchFile(uint32_t bitCount)
{
    static const std::vector<unsigned char> file24 = MakeBenchBmp(24);
    static const std::vector<unsigned char> file8 = MakeBenchBmp(8);
    return bitCount == 24 ? file24 : file8;
}

static void BM_VelmoraDecode(benchmark::State& state)
{
    const std::vector<unsigned char>& file = BenchFile((uint32_t)state.range(0));
    for (auto _ : state) {
        ImageRecord* image = nullptr;
        if (DecodeDibImage(file.data(), file.size(), &image) != DibStatus::Ok) {
            state.SkipWithError("decoder refused the picture");
            break;
        }
        // The barrier pair keeps the compiler from dropping pixel writes that nothing reads. The
        // pixels are freed before the record, since the record holds the pointer to them.
        benchmark::DoNotOptimize(image->pixels);
        benchmark::ClobberMemory();
        std::free(image->pixels);
        std::free(image);
    }
    // The rate counts decoded bytes, not file bytes, so the 24-bit and 8-bit rows can be compared
    // with each other and with the memcpy.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)DecodedBytes);
}

static void BM_StbImageDecode(benchmark::State& state)
{
    const std::vector<unsigned char>& file = BenchFile((uint32_t)state.range(0));
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // The last argument asks for three channels whatever the file holds, which makes the
        // output the same size as ours.
        stbi_uc* pixels =
            stbi_load_from_memory(file.data(), (int)file.size(), &width, &height, &channels, 3);
        if (pixels == nullptr) {
            state.SkipWithError("stb_image refused the picture");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)DecodedBytes);
}

static void BM_FreshBlockMemcpy(benchmark::State& state)
{
    const std::vector<unsigned char>& file = BenchFile((uint32_t)state.range(0));
    std::vector<unsigned char> source(DecodedBytes);
    // The 24-bit file is longer than the block because of its headers, so the copy is capped. The
    // 8-bit file fills about a third, and the rest keeps the vector's zeros.
    std::memcpy(source.data(), file.data(),
                file.size() < DecodedBytes ? file.size() : DecodedBytes);
    for (auto _ : state) {
        // Allocating and freeing stay inside the loop, so the cost of touching fresh memory counts
        // here as it does for the decoders.
        unsigned char* block = (unsigned char*)std::malloc(DecodedBytes);
        if (block == nullptr) {
            state.SkipWithError("out of memory");
            break;
        }
        std::memcpy(block, source.data(), DecodedBytes);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        std::free(block);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)DecodedBytes);
}

// The argument is the file's bit depth; each picture's three rows run side by side.
BENCHMARK(BM_VelmoraDecode)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbImageDecode)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBlockMemcpy)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
