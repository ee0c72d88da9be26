#pragma once

#include "bmp_decode/bmp_decode_rows.h"

#include <cstdint>

// The feature bits of CPUID leaf 1 that choose the 24-bit row. GCC and clang name them in
// <cpuid.h>; MSVC names none, so they are spelled out for it.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
constexpr uint32_t CpuidSse2Bit = bit_SSE2;   // in EDX
constexpr uint32_t CpuidSse3Bit = bit_SSE3;   // in ECX
constexpr uint32_t CpuidSsse3Bit = bit_SSSE3; // in ECX
#else
constexpr uint32_t CpuidSse2Bit = 1u << 26;
constexpr uint32_t CpuidSse3Bit = 1u << 0;
constexpr uint32_t CpuidSsse3Bit = 1u << 9;
#endif

// ECX and EDX of CPUID leaf 1; both 0 where the leaf cannot be read.
struct CpuidFeatures
{
    uint32_t ecx;
    uint32_t edx;
};

enum class Row24Path
{
    Bytewise,
    Sse2,  // 16 pixels per step from masked loads
    Ssse3, // 4 pixels per byte shuffle
};

// The fastest 24-bit row the processor reporting these features can run.
Row24Path ChooseRow24Path(const CpuidFeatures& features);

// The converter of a path; a path this build leaves out falls back to the next slower one.
RowConverter Row24Converter(Row24Path path);

// The converter chosen for the processor the program runs on, asked once.
RowConverter Row24ConverterForThisCpu();
