#include "bmp_decode/bmp_decode_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The choice is made from CPUID leaf 1 alone, so every processor can be played on this one.
TEST(ChooseRow24Path, FollowsTheFeatureBits)
{
    const struct
    {
        const char* name;
        CpuidFeatures features;
        Row24Path path;
    } cases[] = {
        {"leaf unreadable", {0, 0}, Row24Path::Bytewise},
        {"no SSE2", {CpuidSse3Bit | CpuidSsse3Bit, 0}, Row24Path::Bytewise},
        {"SSE2 alone", {0, CpuidSse2Bit}, Row24Path::Sse2},
        // SSE3 is not SSSE3: a processor with the one and without the other exists.
        {"SSE2 and SSE3 without SSSE3", {CpuidSse3Bit, CpuidSse2Bit}, Row24Path::Sse2},
        {"every other bit set, SSSE3 clear", {~CpuidSsse3Bit, ~0u}, Row24Path::Sse2},
        {"SSE2 and SSSE3", {CpuidSsse3Bit, CpuidSse2Bit}, Row24Path::Ssse3},
        {"every bit set", {~0u, ~0u}, Row24Path::Ssse3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChooseRow24Path(row.features), row.path);
    }
}

// Each path this build has gives the bytes of the byte-at-a-time row, at every width that
// meets the vector blocks and their tails. The row is a block of its own exact size, so the
// address sanitizer sees any load past its end.
TEST(Row24Converter, EveryPathSwapsLikeTheBytewiseRow)
{
    for (Row24Path path : {Row24Path::Sse2, Row24Path::Ssse3}) {
        RowConverter convert = Row24Converter(path);
        for (uint32_t width = 1; width <= 70; ++width) {
            SCOPED_TRACE(width);
            std::vector<unsigned char> source(width * 3);
            for (std::size_t i = 0; i < source.size(); ++i)
                source[i] = (unsigned char)(i * 37 + 11);
            std::vector<unsigned char> expected(source.size());
            std::vector<unsigned char> converted(source.size());
            ConvertRow24Bytewise(source.data(), expected.data(), width, nullptr);
            convert(source.data(), converted.data(), width, nullptr);
            EXPECT_EQ(converted, expected);
        }
    }
}

// Every x86 build, 32-bit ones included, carries both vector rows: a build that leaves one out
// would convert every picture a byte at a time on any processor.
#if (defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86))
TEST(Row24Converter, AnX86BuildHasTheVectorRows)
{
    RowConverter sse2 = Row24Converter(Row24Path::Sse2);
    RowConverter ssse3 = Row24Converter(Row24Path::Ssse3);
#if defined(VELMORA_NO_SSE2)
    EXPECT_EQ(sse2, &ConvertRow24Bytewise);
    EXPECT_EQ(ssse3, &ConvertRow24Bytewise);
#elif defined(VELMORA_NO_SSSE3)
    EXPECT_NE(sse2, &ConvertRow24Bytewise);
    EXPECT_EQ(ssse3, sse2);
#else
    EXPECT_NE(sse2, &ConvertRow24Bytewise);
    EXPECT_NE(ssse3, &ConvertRow24Bytewise);
    EXPECT_NE(ssse3, sse2);
#endif
}
#endif

} // namespace
