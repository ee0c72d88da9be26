#pragma once

#include <windows.h>

// Whether every thread of this process that Windows knows of has run its start-up: the
// program's thread-attach callback (a PE TLS callback, which runs on a new thread once it is
// set up and before its start routine) has seen it. Waits up to GUARD_MS for those that
// have not, and says false if any still has not.
//
// A test program ends only once this holds: a 32-bit process under Wine 8 that ends while
// one of its threads is still starting is killed by SIGSEGV (Wine gives a new thread its
// segment registers only after the thread's start-up call to the server, and the signal
// that ends the thread can come first). GoogleTest starts such a thread, watching the main
// thread, at a program's first trace or failure.
bool WaitForThreadsStarted(DWORD guardMs);

// What a test program returns: RESULT (its tests' verdict) once WaitForThreadsStarted holds,
// else 1, with a line that says so.
int TestProgramResult(int result);
