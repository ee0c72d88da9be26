#pragma once

#include <cstddef>

constexpr std::size_t FrameRateTextSize = 20;

// Writes value with 4 significant digits, rounded half up on its 17-digit expansion: fixed
// notation below 10000 and from 0.1 up ("0.5", "60.", "1234", "10000" for 9999.7),
// exponent notation outside ("1.235e+004", "5.e-002"); trailing fraction zeros dropped,
// the point kept. The point is always ".", whatever the locale. A negative value gets a
// "-" in front; 0 and -0 give "0.", infinities "inf" and "-inf", NaN "nan". At most 11
// characters and the terminator, so it never overflows the buffer, for any double.
void FormatFrameRate(double value, char (&text)[FrameRateTextSize]);
