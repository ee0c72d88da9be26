#include "tests/support/expect_box.h"

#include <gtest/gtest.h>

void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner)
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption) << "text " << box.text;
    EXPECT_EQ(box.type, type) << "text " << box.text;
    EXPECT_EQ(box.owner, owner) << "text " << box.text;
}
