// Holds a Wine session's desktop up between test programs; ended with the session.
#include <cstring>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0)
        return 0;
    constexpr DWORD LongestSession = 2 * 60 * 60 * 1000;
    Sleep(LongestSession);
    return 0;
}
