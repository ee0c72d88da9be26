// The end of a test program waits for every thread of it to have started (see
// WaitForThreadsStarted).
#include <gtest/gtest.h>

#include "tests/support/thread_start.h"

namespace {

constexpr DWORD NotStartedGuardMs = 200;
constexpr DWORD StartGuardMs = 30 * 1000;

DWORD WINAPI WaitForRelease(LPVOID release)
{
    WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
    return 0;
}

} // namespace

// A thread created suspended has not started until it is resumed.
TEST(TestProgramEnd, WaitsUntilEveryThreadHasStarted)
{
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, release);
    HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(nullptr, thread);

    EXPECT_FALSE(WaitForThreadsStarted(NotStartedGuardMs));
    ResumeThread(thread);
    EXPECT_TRUE(WaitForThreadsStarted(StartGuardMs));

    SetEvent(release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, StartGuardMs));
    CloseHandle(thread);
    CloseHandle(release);
}
