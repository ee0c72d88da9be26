// The main of every GoogleTest program under Wine: it runs the tests, and ends once every
// thread of the program has started (see TestProgramResult).
#include <gtest/gtest.h>

#include "tests/support/thread_start.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return TestProgramResult(RUN_ALL_TESTS());
}
