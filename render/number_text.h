#pragma once

#include <cstddef>

constexpr std::size_t FrameRateTextSize = 20;

// Writes value with 4 significant digits: fixed notation from 0.1 up to 9999.5, exponent
// notation ("1.235e+004") outside; trailing fraction zeros dropped, the point always kept
// ("60."). Always NUL-terminated within FrameRateTextSize bytes, for any double.
void FormatFrameRate(double value, char (&text)[FrameRateTextSize]);
