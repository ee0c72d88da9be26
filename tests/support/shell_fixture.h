#pragma once

#include <gtest/gtest.h>

// The fixtures of the Wine tests of the shell. Each test starts from the program-wide state
// at its start values with the platform spy in place (tests/support/platform_spy.h), and
// whatever it leaves open is released at its end.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh start between the rows of a table: nothing held, nothing recorded.
    void StartRow();
};

// A windowed render window opened by the program itself, no box shown, its context current.
class GlWindowTest : public ShellTest
{
protected:
    void SetUp() override;
};
