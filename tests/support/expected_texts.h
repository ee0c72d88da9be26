#pragma once

#include <string>
#include <vector>

// What the tests expect the program to show and do, from tests/support/expected_texts.def:
// Expected::ImageFailed, Expected::SetupBoxType and so on. Needs no windows.h, so that the
// native tests read the same table.
namespace Expected {

// A box's style bits as the Win32 message-box call takes them (MB_ICONQUESTION and so on,
// checked against windows.h in expected_texts.cpp).
constexpr unsigned IconNoIcon = 0;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned ButtonsOk = 0x0;
constexpr unsigned ButtonsYesNo = 0x4;

#define EXPECTED_TEXT(name, text) inline constexpr char name[] = text;
#define EXPECTED_BOX_TYPE(name, icon, buttons)                                                     \
    inline constexpr unsigned name = Icon##icon | Buttons##buttons;
#define EXPECTED_TEARDOWN_CALL(call)
#define EXPECTED_HELP_LINE(column, row, set, red, green, blue, text)
#define EXPECTED_HELP_CREDIT(column, row, set, red, green, blue)
#include "tests/support/expected_texts.def"
#undef EXPECTED_TEXT
#undef EXPECTED_BOX_TYPE
#undef EXPECTED_TEARDOWN_CALL
#undef EXPECTED_HELP_LINE
#undef EXPECTED_HELP_CREDIT

// The calls of a teardown that has everything to release, in the order they must come.
extern const std::vector<std::string> FullTeardown;

// A line of the help page in the overlay's character grid; text is null for the credit line.
struct HelpLine
{
    int column, row, set;
    float red, green, blue;
    const char* text;
};
extern const std::vector<HelpLine> HelpPage;

// The loader's box for a file it could not open.
std::string OpenFailed(const std::string& path);

} // namespace Expected
