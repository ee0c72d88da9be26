// A Windows program for the harness's own tests: it says that it runs, then either ends with
// the exit code given after --exit or never ends, as a hung test would.
//
//   stuck_program [--exit CODE]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

int main(int argc, char** argv)
{
    std::printf("stuck_program: running\n");
    std::fflush(stdout);
    if (argc == 3 && std::strcmp(argv[1], "--exit") == 0)
        return std::atoi(argv[2]);
    for (;;)
        Sleep(INFINITE);
}
