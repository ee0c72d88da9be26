/*
 * Compares a recorded message box with what a test expects, field by field. The checks are
 * non-fatal, so one wrong box reports all its differing fields together. Expected bytes are
 * widened from Windows-1250 first, because the records hold UTF-16.
 */
#include "tests/support/expect_box.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/code_pages.h"

void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner, BoxApi api)
{
    EXPECT_EQ(box.wideText, Widened(text, Windows1250CodePage)) << "text " << box.text;
    EXPECT_EQ(box.wideCaption, Widened(caption, Windows1250CodePage)) << "text " << box.text;
    EXPECT_EQ(box.wide, api == BoxApi::Wide) << "text " << box.text;
    EXPECT_EQ(box.type, type) << "text " << box.text;
    EXPECT_EQ(box.owner, owner) << "text " << box.text;
}

void ExpectShownBox(const ShownBoxRecord& box, const std::string& text, const std::string& caption,
                    UINT type)
{
    EXPECT_EQ(box.text, Widened(text, Windows1250CodePage));
    EXPECT_EQ(box.caption, Widened(caption, Windows1250CodePage)) << "text " << text;
    EXPECT_EQ(box.owner, nullptr) << "text " << text;
    std::vector<int> buttons = {IDOK};
    // The mask keeps the button bits alone: MB_YESNO | MB_ICONQUESTION is 0x24 and masks to 4. The
    // vectors compare in order, so Yes must come before No.
    if ((type & MB_TYPEMASK) == MB_YESNO)
        buttons = {IDYES, IDNO};
    EXPECT_EQ(box.buttons, buttons) << "text " << text;
    LPCSTR icon = nullptr;
    switch (type & MB_ICONMASK) {
    case MB_ICONQUESTION:
        icon = IDI_QUESTION;
        break;
    case MB_ICONWARNING:
        icon = IDI_WARNING;
        break;
    case MB_ICONERROR:
        icon = IDI_ERROR;
        break;
    case MB_ICONINFORMATION:
        icon = IDI_INFORMATION;
        break;
    }
    // Stock icons are shared, so loading one again gives the handle the box shows.
    EXPECT_EQ(box.icon, icon ? LoadIconA(nullptr, icon) : nullptr) << "text " << text;
}
