#include "render/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

static std::string Format(double value)
{
    char text[FrameRateTextSize];
    std::memset(text, 'x', sizeof text);
    FormatFrameRate(value, text);
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr) << value;
    return std::string(text);
}

// The float just below a value, as FrameRate can hold it.
static double FloatBelow(float value)
{
    return std::nextafter(value, 0.0f);
}

// The double just below a value: the last one on the other side of a boundary.
static double DoubleBelow(double value)
{
    return std::nextafter(value, 0.0);
}

struct NumberCase
{
    double value;
    const char* text;
};

// Every rate of the format's worked examples, as written and as FrameRate, a float, holds it
// after the rounding: both give the text of the example.
TEST(FormatFrameRateTest, WorkedExamples)
{
    static const NumberCase cases[] = {
        {60, "60."},        {59.94, "59.94"},  {143.25, "143.3"}, {1234.4, "1234"},
        {9999.7, "10000"},  {9.9996, "10."},   {0.5, "0.5"},      {12345, "1.235e+004"},
        {10000, "1.e+004"}, {0.05, "5.e-002"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(Format(c.value), c.text) << c.value;
        EXPECT_EQ(Format((float)c.value), c.text) << "the float " << (float)c.value;
    }
}

TEST(FormatFrameRateTest, Boundaries)
{
    static const NumberCase cases[] = {
        // 0.1: the float just below is written in exponent notation and rounds up there.
        {FloatBelow(0.1f), "1.e-001"}, // 0.099999994
        {0.1, "0.1"},
        {0.1f, "0.1"}, // 0.100000001
        {0.09999, "9.999e-002"},
        {0.099996, "1.e-001"},         // carry in exponent notation
        {DoubleBelow(0.1), "1.e-001"}, // 0.09999999999999999
        // 1: below it four fraction digits, from it on three.
        {FloatBelow(1.0f), "1."}, // 0.99999994: carry, still fixed
        {0.99994, "0.9999"},
        {0.99996, "1."},
        {DoubleBelow(1.0), "1."}, // 0.9999999999999999
        {1, "1."},
        // 9999.5 and 10000: fixed up to the point where the expansion reaches 10000.
        {FloatBelow(9999.5f), "9999"}, // 9999.4990234375
        {DoubleBelow(9999.5), "9999"}, // 9.9994999999999982e3 to 17 digits
        {9999.5, "10000"},
        {FloatBelow(10000.0f), "10000"}, // 9999.9990234375
        {DoubleBelow(10000.0), "10000"}, // 9999.999999999998
        {10000, "1.e+004"},
        // Carries out of the first digit in fixed notation.
        {99.996, "100."},
        {999.96, "1000."},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.value;
}

// A fifth digit of 5 with nothing after it rounds up, never to the even digit; and the
// rounding is taken on the 17-digit expansion, not on the exact binary value.
TEST(FormatFrameRateTest, HalfUpOnTheSeventeenDigitExpansion)
{
    static const NumberCase cases[] = {
        {143.25, "143.3"},
        {2.0625, "2.063"},   // exact in binary; to even would give 2.062
        {9998.5, "9999"},    // to even would give 9998
        {1234.5, "1235"},    // to even would give 1234; no point at four whole digits
        {0.12345, "0.1235"}, // below 1: the tie in fixed notation
        {12345, "1.235e+004"},
        {99995, "1.e+005"}, // and a carry in exponent notation
        // 0.1004499999999999976... exactly, but 0.10045000000000000 to 17 digits.
        {0.10045, "0.1005"},
        // 1.000499999999999945... exactly, 1.0004999999999999 to 17 digits.
        {1.0005, "1."},
        // 0.0000123449999999999995... exactly, 1.2345000000000000e-5 to 17 digits.
        {1.2345e-05, "1.235e-005"},
        // 9.99949999999999938... exactly, 9.9994999999999994 to 17 digits: no carry.
        {9.9995, "9.999"},
        // 0.99995000000000000550... to 17 digits 0.99995000000000001: a carry to "1.".
        {0.99995, "1."},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.value;
}

TEST(FormatFrameRateTest, TrailingZerosGoThePointStays)
{
    static const NumberCase cases[] = {
        {1.5, "1.5"},       {100, "100."},          {0.25, "0.25"},
        {1000, "1000"},     {2500, "2500"},         {25000, "2.5e+004"},
        {0.001, "1.e-003"}, {6.25e-5, "6.25e-005"}, {123456789, "1.235e+008"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.value;
}

TEST(FormatFrameRateTest, ExtremeFloatsAndDoubles)
{
    static const NumberCase cases[] = {
        {FLT_MAX, "3.403e+038"},
        {FLT_MIN, "1.175e-038"},             // smallest normal float
        {FloatBelow(FLT_MIN), "1.175e-038"}, // largest subnormal float
        {FLT_MIN / 2, "5.877e-039"},         // a subnormal float
        {std::numeric_limits<float>::denorm_min(), "1.401e-045"},
        {DBL_MAX, "1.798e+308"},
        {DBL_MIN, "2.225e-308"},
        {std::numeric_limits<double>::denorm_min(), "4.941e-324"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.value;
}

// Rates that are not finite positive numbers: the first frame's 0, a frame measured as
// taking no time (infinite), a counter that ran backwards (negative).
TEST(FormatFrameRateTest, SpecialRates)
{
    const double infinity = std::numeric_limits<double>::infinity();
    static const NumberCase cases[] = {
        {infinity, "inf"},
        {-infinity, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {0.0, "0."},
        {-0.0, "0."},
        {-60, "-60."},
        {-0.05, "-5.e-002"},
        {-DBL_MAX, "-1.798e+308"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.value;
}

// Windows' runtime and glibc write a comma in these locales; the frame rate keeps its point.
TEST(FormatFrameRateTest, PointWhateverTheLocale)
{
    static const char* const commaLocales[] = {"de_DE.UTF-8",         "de_DE",
                                               "sk_SK.UTF-8",         "sk_SK",
                                               "German_Germany.1252", "Slovak_Slovakia.1250"};
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(Format(59.94), "59.94") << chosen;
    EXPECT_EQ(Format(12345), "1.235e+004") << chosen;
    std::setlocale(LC_ALL, previous.c_str());
}

// Sweeps every binary exponent of double with several mantissas, through an exactly sized
// heap buffer so that AddressSanitizer sees any write past its end. Each text must also read
// back within half a unit of its fourth digit (plus the 17-digit rounding), with "." as the
// point.
TEST(FormatFrameRateTest, FitsAndReadsBackForAnyDouble)
{
    static const double mantissas[] = {1.0, 1.0000000000000002, 1.2345678,
                                       1.5, 1.9999999999999998, 1.9990234375};
    char* buffer = new char[FrameRateTextSize];
    char(&text)[FrameRateTextSize] = *reinterpret_cast<char(*)[FrameRateTextSize]>(buffer);
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        for (double mantissa : mantissas) {
            for (double sign : {1.0, -1.0}) {
                double value = sign * std::ldexp(mantissa, exponent);
                if (value == 0.0 || std::isinf(value))
                    continue;
                FormatFrameRate(value, text);
                std::size_t length = std::strlen(text);
                ASSERT_LE(length, sign > 0 ? 10u : 11u) << value << " " << text;
                ASSERT_EQ(std::strchr(text, ','), nullptr) << text;
                // Near the largest double the rounded text may name a number past it.
                if (std::fabs(value) >= 1e308)
                    continue;
                double back = std::strtod(text, nullptr);
                ASSERT_NEAR(back, value, std::fabs(value) * 5.0001e-4) << value << " " << text;
            }
        }
    }
    delete[] buffer;
}
