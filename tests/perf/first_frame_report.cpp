/*
 * Collects named time stamps in a fixed table and prints them as one line of offsets from process
 * creation. MarkMilestone appends in call order whether or not a report is wanted; ReportFirstSwap
 * adds the last entry itself, then formats the table. The table has no lock, so marks must not
 * race.
 */
#include "tests/perf/first_frame_report.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include <windows.h>

struct Milestone
{
    const char* name;
    FILETIME time;
};
static Milestone Milestones[24];
static int MilestoneCount = 0;

static ULONGLONG Ticks(const FILETIME& time)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void MarkMilestone(const char* name)
{
    if (MilestoneCount == static_cast<int>(std::size(Milestones)))
        return;
    // Only the pointer is kept, so the name must live until the report; string literals do.
    Milestones[MilestoneCount].name = name;
    GetSystemTimePreciseAsFileTime(&Milestones[MilestoneCount].time);
    ++MilestoneCount;
}

void ReportFirstSwap(const char* who)
{
    if (!std::strstr(GetCommandLineA(), "--report"))
        return;
    MarkMilestone("first_swap");
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return;
    // The wall clock too, so that a caller timing the whole process from outside can tell
    // start to first swap from first swap to exit.
    constexpr ULONGLONG UnixEpochTicks = 116444736000000000ULL; // 1970 in 100 ns since 1601
    const FILETIME& swapTime = Milestones[MilestoneCount - 1].time;
    char line[2048];
    int length = std::snprintf(line, sizeof line, "%s swap_epoch_s=%.6f", who,
                               (Ticks(swapTime) - UnixEpochTicks) / 1e7);
    for (int i = 0; i < MilestoneCount && length < static_cast<int>(sizeof line) - 64; ++i) {
        // Ticks are 100 ns, so 25000 ticks after creation prints as 2.5 ms.
        length +=
            std::snprintf(line + length, sizeof line - length, " %s_ms=%.1f", Milestones[i].name,
                          (Ticks(Milestones[i].time) - Ticks(creation)) / 10000.0);
    }
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
}
