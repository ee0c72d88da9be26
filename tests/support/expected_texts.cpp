/*
 * Turns the shared table of expectations into the two lists the header only declares, by including
 * it twice with different macros switched on. It also checks the header's own style bits against
 * windows.h at compile time.
 */
#include "tests/support/expected_texts.h"

#include <windows.h>

namespace Expected {

static_assert(IconQuestion == MB_ICONQUESTION && IconWarning == MB_ICONWARNING &&
                  IconError == MB_ICONERROR && IconInformation == MB_ICONINFORMATION,
              "the icons' bits");
static_assert(ButtonsOk == MB_OK && ButtonsYesNo == MB_YESNO, "the buttons' bits");

// Every kind of entry needs a definition at each include, so the kinds not wanted expand to
// nothing.
#define EXPECTED_TEXT(name, text)
#define EXPECTED_BOX_TYPE(name, icon, buttons)
#define EXPECTED_HELP_LINE(column, row, set, red, green, blue, text)
#define EXPECTED_HELP_CREDIT(column, row, set, red, green, blue)

#define EXPECTED_TEARDOWN_CALL(call) call,
const std::vector<std::string> FullTeardown = {
#include "tests/support/expected_texts.def"
};
#undef EXPECTED_TEARDOWN_CALL
// Emptied again so that the second include adds no teardown calls to the help lines.
#define EXPECTED_TEARDOWN_CALL(call)

#undef EXPECTED_HELP_LINE
#undef EXPECTED_HELP_CREDIT
#define EXPECTED_HELP_LINE(column, row, set, red, green, blue, text)                               \
    {column, row, set, red, green, blue, text},
#define EXPECTED_HELP_CREDIT(column, row, set, red, green, blue)                                   \
    {column, row, set, red, green, blue, nullptr},
const std::vector<HelpLine> HelpPage = {
#include "tests/support/expected_texts.def"
};

std::string OpenFailed(const std::string& path)
{
    return OpenFailedBefore + path + OpenFailedAfter;
}

} // namespace Expected
