#include "tests/support/expect_box.h"

#include <vector>

#include <gtest/gtest.h>

void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner)
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption) << "text " << box.text;
    EXPECT_EQ(box.type, type) << "text " << box.text;
    EXPECT_EQ(box.owner, owner) << "text " << box.text;
}

void ExpectShownBox(const ShownBoxRecord& box, const std::string& text, const std::string& caption,
                    UINT type)
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption) << "text " << box.text;
    EXPECT_EQ(box.owner, nullptr) << "text " << box.text;
    std::vector<int> buttons = {IDOK};
    if ((type & MB_TYPEMASK) == MB_YESNO)
        buttons = {IDYES, IDNO};
    EXPECT_EQ(box.buttons, buttons) << "text " << box.text;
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
    EXPECT_EQ(box.icon, icon ? LoadIconA(nullptr, icon) : nullptr) << "text " << box.text;
}
