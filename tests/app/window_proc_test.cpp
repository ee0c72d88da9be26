#include "app/window_proc.h"

#include <gtest/gtest.h>

TEST(WindowProc, KeyDownAndUpSetAndClearTheSlot)
{
    MainWindowProc(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(KeyStateTable['A'], 1);
    MainWindowProc(nullptr, WM_KEYUP, 'A', 0);
    EXPECT_EQ(KeyStateTable['A'], 0);
}
