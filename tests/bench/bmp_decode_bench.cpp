// Decoding 1024 x 1024 pictures held in memory: ours, stb_image on the same bytes, and a
// memcpy of the decoded size into a freshly allocated block (the floor: we allocate too).
#include "render/bmp_decode.h"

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
static constexpr std::size_t DecodedBytes = (std::size_t)BenchSide * BenchSide * 3;

static void PutU16(std::vector<unsigned char>& file, std::size_t at, uint32_t value)
{
    file[at] = (unsigned char)value;
    file[at + 1] = (unsigned char)(value >> 8);
}

static void PutU32(std::vector<unsigned char>& file, std::size_t at, uint32_t value)
{
    PutU16(file, at, value & 0xFFFF);
    PutU16(file, at + 2, value >> 16);
}

// A bottom-up file with a 40-byte header and a pseudo-random picture (no runs to exploit).
static std::vector<unsigned char> MakeBenchBmp(uint32_t bitCount)
{
    uint32_t paletteBytes = bitCount == 8 ? 256 * 4 : 0;
    uint32_t stride = (BenchSide * bitCount / 8 + 3) / 4 * 4;
    uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<unsigned char> file(offset + stride * BenchSide);
    PutU16(file, 0, 0x4D42);
    PutU32(file, 2, (uint32_t)file.size());
    PutU32(file, 10, offset);
    PutU32(file, 14, 40);
    PutU32(file, 18, BenchSide);
    PutU32(file, 22, BenchSide);
    PutU16(file, 26, 1);
    PutU16(file, 28, bitCount);
    PutU32(file, 34, stride * BenchSide);
    uint32_t seed = 12345;
    for (std::size_t i = 54; i < file.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        file[i] = (unsigned char)(seed >> 24);
    }
    if (bitCount == 8)
        for (std::size_t i = 54 + 3; i < offset; i += 4)
            file[i] = 0; // reserved byte of each colour-table entry
    return file;
}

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
        benchmark::DoNotOptimize(image->pixels);
        benchmark::ClobberMemory();
        std::free(image->pixels);
        std::free(image);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)DecodedBytes);
}

static void BM_StbImageDecode(benchmark::State& state)
{
    const std::vector<unsigned char>& file = BenchFile((uint32_t)state.range(0));
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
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
    std::memcpy(source.data(), file.data(),
                file.size() < DecodedBytes ? file.size() : DecodedBytes);
    for (auto _ : state) {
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
