#include "render/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

// The digits that the text is cut from, and the digits it keeps.
constexpr int ExpansionDigits = 17;
constexpr int TextDigits = 4;
// Fixed notation while the point lies 0 to 4 digits after the first significant digit.
constexpr int LongestFixedWhole = 4;

// Binary64 keeps every decimal exponent within three digits, subnormals included (e-324).
static_assert(std::numeric_limits<double>::is_iec559, "double is not IEEE binary64");

static void CopyText(const char* source, char (&text)[FrameRateTextSize])
{
    std::size_t i = 0;
    for (; source[i] != '\0' && i + 1 < FrameRateTextSize; ++i)
        text[i] = source[i];
    text[i] = '\0';
}

// Drops the zeros at the end of a fraction that starts after point; the point stays.
static char* DropTrailingZeros(char* point, char* end)
{
    while (end - 1 > point && end[-1] == '0')
        --end;
    return end;
}

// Writes a positive finite value; returns the end of the text.
static char* WritePositive(double value, char* out)
{
    // "d.dddddddddddddddde+dd", exact and independent of the locale, unlike printf.
    char expansion[32];
    std::to_chars_result written =
        std::to_chars(expansion, expansion + sizeof expansion, value, std::chars_format::scientific,
                      ExpansionDigits - 1);
    const char* exponentText = expansion + ExpansionDigits + 2; // past "d." digits and "e"
    int exponentSign = *exponentText == '-' ? -1 : 1;
    int exponent = 0;
    for (const char* c = exponentText + 1; c < written.ptr; ++c)
        exponent = exponent * 10 + (*c - '0');
    exponent *= exponentSign;

    // Digits after the first one sit one place later, after the point.
    int kept = expansion[0] - '0';
    for (int i = 1; i < TextDigits; ++i)
        kept = kept * 10 + (expansion[i + 1] - '0');
    // Half up on the expansion: a fifth digit of 5 rounds up even with only zeros after it.
    if (expansion[TextDigits + 1] >= '5')
        ++kept;
    bool carried = kept == 10000; // the first digit carried out: one digit more in front

    int point = exponent + 1; // digits before the point, from the unrounded expansion
    char digits[TextDigits + 1];
    int digitCount = carried ? TextDigits + 1 : TextDigits;
    for (int i = digitCount - 1; i >= 0; --i, kept /= 10)
        digits[i] = (char)('0' + kept % 10);

    if (point >= 0 && point <= LongestFixedWhole) {
        int fractionDigits = TextDigits - point;
        int wholeDigits = digitCount - fractionDigits;
        if (wholeDigits == 0)
            *out++ = '0';
        for (int i = 0; i < wholeDigits; ++i)
            *out++ = digits[i];
        if (fractionDigits == 0)
            return out;
        char* pointAt = out;
        *out++ = '.';
        for (int i = wholeDigits; i < digitCount; ++i)
            *out++ = digits[i];
        return DropTrailingZeros(pointAt, out);
    }

    if (carried)
        ++exponent; // 9.9995e4 becomes 1.000e5
    *out++ = digits[0];
    char* pointAt = out;
    *out++ = '.';
    for (int i = 1; i < TextDigits; ++i)
        *out++ = digits[i];
    out = DropTrailingZeros(pointAt, out);
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    *out++ = (char)('0' + magnitude / 100);
    *out++ = (char)('0' + magnitude / 10 % 10);
    *out++ = (char)('0' + magnitude % 10);
    return out;
}

void FormatFrameRate(double value, char (&text)[FrameRateTextSize])
{
    if (std::isnan(value)) {
        CopyText("nan", text);
        return;
    }
    if (std::isinf(value)) {
        // A frame that the clock measured as taking no time.
        CopyText(value > 0.0 ? "inf" : "-inf", text);
        return;
    }
    if (value == 0.0) {
        CopyText("0.", text);
        return;
    }
    char* out = text;
    if (value < 0.0) {
        *out++ = '-';
        value = -value;
    }
    out = WritePositive(value, out);
    *out = '\0';
}
