#include "tests/support/thread_start.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "tests/support/process_threads.h"

namespace {

// A guard only: a thread that has not started after this long never will.
constexpr DWORD ThreadStartGuardMs = 30 * 1000;

// Threads past their start-up and not yet ended; the main thread is not among them (it
// gets the process's attach, not a thread's). The count has a page of its own, taken at the
// process's attach (before main): a thread's start then writes nothing near the program's
// variables, which some tests watch byte for byte.
std::atomic<long>* StartedThreads = nullptr;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        void* page = VirtualAlloc(nullptr, sizeof(std::atomic<long>), MEM_RESERVE | MEM_COMMIT,
                                  PAGE_READWRITE);
        if (page)
            StartedThreads = new (page) std::atomic<long>(0);
    } else if (StartedThreads && reason == DLL_THREAD_ATTACH) {
        ++*StartedThreads;
    } else if (StartedThreads && reason == DLL_THREAD_DETACH) {
        --*StartedThreads;
    }
}

long CountStartedThreads()
{
    return StartedThreads ? StartedThreads->load() : 0;
}

} // namespace

// The callback's entry in the program's TLS callback list (.CRT$XLA to .CRT$XLZ, between the
// runtime's own markers).
#ifdef _MSC_VER
#ifdef _WIN64
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:VelmoraThreadEvent")
#else
#pragma comment(linker, "/INCLUDE:__tls_used")
#pragma comment(linker, "/INCLUDE:_VelmoraThreadEvent")
#endif
#pragma const_seg(".CRT$XLV")
extern "C" const PIMAGE_TLS_CALLBACK VelmoraThreadEvent = OnThreadEvent;
#pragma const_seg()
#else
extern "C" {
__attribute__((section(".CRT$XLV"), used)) PIMAGE_TLS_CALLBACK VelmoraThreadEvent = OnThreadEvent;
}
#endif

bool WaitForThreadsStarted(DWORD guardMs)
{
    constexpr DWORD PollMs = 5;
    const ULONGLONG end = GetTickCount64() + guardMs;
    while (CountProcessThreads() - 1 > CountStartedThreads()) {
        if (GetTickCount64() >= end)
            return false;
        Sleep(PollMs);
    }
    return true;
}

int TestProgramResult(int result)
{
    if (!WaitForThreadsStarted(ThreadStartGuardMs)) {
        std::printf("a thread of the test program had not started %lu ms after the tests\n",
                    static_cast<unsigned long>(ThreadStartGuardMs));
        return 1;
    }
    return result;
}
