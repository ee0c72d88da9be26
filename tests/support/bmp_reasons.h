#pragma once

// Why the BMP decoder refuses a file, from tests/support/bmp_reasons.def:
// BmpReason::NoSignature, BmpReason::RowsCut and so on.
namespace BmpReason {

#define BMP_REASON(name, text) inline constexpr char name[] = text;
#include "tests/support/bmp_reasons.def"
#undef BMP_REASON

} // namespace BmpReason
