#include "bmp_decode/bmp_decode_vector.h"

#include <cstddef>

// The x86 processors, 32-bit or 64-bit, as GCC/clang and as MSVC name them.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VELMORA_X86 1
#else
#define VELMORA_X86 0
#endif

// The vector rows are compiled for their own instructions alone and chosen when the processor
// reports them, so the rest of the program runs on any x86 (a 32-bit build assumes no SSE2).
// MSVC compiles the intrinsics for any target; GCC and clang take a per-function target.
// VELMORA_NO_SSE2 and VELMORA_NO_SSSE3 take the vector rows away, so that the tests can run
// the rows other processors take on this one.
#if VELMORA_X86 && !defined(VELMORA_NO_SSE2)
#include <emmintrin.h>
#define VELMORA_SSE2 1
#else
#define VELMORA_SSE2 0
#endif
#if VELMORA_SSE2 && !defined(VELMORA_NO_SSSE3)
#include <tmmintrin.h>
#define VELMORA_SSSE3 1
#else
#define VELMORA_SSSE3 0
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#define VELMORA_TARGET_SSE2
#define VELMORA_TARGET_SSSE3
#elif defined(__i386__)
// HACK: 32-bit Windows keeps the stack 4-byte aligned, and GCC spills vectors to 16-byte
// aligned slots; the vector rows align their own frame.
#define VELMORA_TARGET_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3"), force_align_arg_pointer))
#else
#define VELMORA_TARGET_SSE2 __attribute__((target("sse2")))
#define VELMORA_TARGET_SSSE3 __attribute__((target("ssse3")))
#endif

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define VELMORA_CPUID_MSVC 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELMORA_CPUID_GCC 1
#endif

static constexpr unsigned CpuidFeatureLeaf = 1;

Row24Path ChooseRow24Path(const CpuidFeatures& features)
{
    if ((features.edx & CpuidSse2Bit) == 0)
        return Row24Path::Bytewise;
    if ((features.ecx & CpuidSsse3Bit) == 0)
        return Row24Path::Sse2;
    return Row24Path::Ssse3;
}

static CpuidFeatures ReadCpuidFeatures()
{
    CpuidFeatures features = {0, 0};
#if defined(VELMORA_CPUID_MSVC)
    int registers[4];
    __cpuid(registers, 0);
    if ((unsigned)registers[0] < CpuidFeatureLeaf)
        return features;
    __cpuid(registers, (int)CpuidFeatureLeaf);
    features.ecx = (uint32_t)registers[2];
    features.edx = (uint32_t)registers[3];
#elif defined(VELMORA_CPUID_GCC)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(CpuidFeatureLeaf, &eax, &ebx, &ecx, &edx)) {
        features.ecx = ecx;
        features.edx = edx;
    }
#endif
    return features;
}

#if VELMORA_SSE2
// Byte masks for 16 pixels (three 16-byte vectors): Masks[v][k] selects the bytes of vector v
// that take the source byte 2 further on (k = 0, red), the same byte (k = 1, green) or the
// byte 2 back (k = 2, blue).
struct RedBlueMasks
{
    unsigned char bytes[3][3][16];
};

static constexpr RedBlueMasks MakeRedBlueMasks()
{
    RedBlueMasks masks{};
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 16; ++j)
            masks.bytes[v][(16 * v + j) % 3][j] = 0xFF;
    return masks;
}

static constexpr RedBlueMasks SwapMasks = MakeRedBlueMasks();

// BGR to RGB, 16 pixels at a time from three overlapping loads per vector, masked and merged:
// no shuffle instruction needed. The first pixel and the tail go byte by byte, so no load
// reaches outside the row.
VELMORA_TARGET_SSE2
static unsigned ConvertRow24Sse2(const unsigned char* source, unsigned char* target, uint32_t width,
                                 const PaletteEntry*)
{
    std::size_t rowBytes = (std::size_t)width * 3;
    SwapRedBlue(source, target, 0, 3);
    std::size_t done = 3;
    __m128i pick[3][3];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            pick[v][k] = _mm_loadu_si128((const __m128i*)SwapMasks.bytes[v][k]);
    for (; done + 48 + 2 <= rowBytes; done += 48) {
        for (int v = 0; v < 3; ++v) {
            const unsigned char* at = source + done + 16 * v;
            __m128i red = _mm_and_si128(_mm_loadu_si128((const __m128i*)(at + 2)), pick[v][0]);
            __m128i green = _mm_and_si128(_mm_loadu_si128((const __m128i*)at), pick[v][1]);
            __m128i blue = _mm_and_si128(_mm_loadu_si128((const __m128i*)(at - 2)), pick[v][2]);
            _mm_storeu_si128((__m128i*)(target + done + 16 * v),
                             _mm_or_si128(_mm_or_si128(red, green), blue));
        }
    }
    SwapRedBlue(source, target, done, rowBytes);
    return 0;
}
#endif

#if VELMORA_SSSE3
// Four pixels per 16-byte load: one byte shuffle swaps red and blue in the first 12 bytes, and
// the 4 bytes stored past them are written again by the next step. Every load and store ends
// inside the row; the last pixels (five at most) go byte by byte.
VELMORA_TARGET_SSSE3
static unsigned ConvertRow24Ssse3(const unsigned char* source, unsigned char* target,
                                  uint32_t width, const PaletteEntry*)
{
    std::size_t rowBytes = (std::size_t)width * 3;
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    std::size_t done = 0;
    for (; done + 36 + 16 <= rowBytes; done += 48) {
        __m128i p0 = _mm_loadu_si128((const __m128i*)(source + done));
        __m128i p1 = _mm_loadu_si128((const __m128i*)(source + done + 12));
        __m128i p2 = _mm_loadu_si128((const __m128i*)(source + done + 24));
        __m128i p3 = _mm_loadu_si128((const __m128i*)(source + done + 36));
        _mm_storeu_si128((__m128i*)(target + done), _mm_shuffle_epi8(p0, swap));
        _mm_storeu_si128((__m128i*)(target + done + 12), _mm_shuffle_epi8(p1, swap));
        _mm_storeu_si128((__m128i*)(target + done + 24), _mm_shuffle_epi8(p2, swap));
        _mm_storeu_si128((__m128i*)(target + done + 36), _mm_shuffle_epi8(p3, swap));
    }
    for (; done + 16 <= rowBytes; done += 12)
        _mm_storeu_si128((__m128i*)(target + done),
                         _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(source + done)), swap));
    SwapRedBlue(source, target, done, rowBytes);
    return 0;
}
#endif

RowConverter Row24Converter(Row24Path path)
{
#if VELMORA_SSSE3
    if (path == Row24Path::Ssse3)
        return ConvertRow24Ssse3;
#endif
#if VELMORA_SSE2
    if (path != Row24Path::Bytewise)
        return ConvertRow24Sse2;
#endif
    (void)path;
    return ConvertRow24Bytewise;
}

RowConverter Row24ConverterForThisCpu()
{
    // Asked once: CPUID is slow under a hypervisor.
    static const RowConverter Chosen = Row24Converter(ChooseRow24Path(ReadCpuidFeatures()));
    return Chosen;
}
