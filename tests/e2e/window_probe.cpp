// Lists the shown top-level windows of the Wine session it runs in, one line each, for the
// end-to-end driver: X shows a message box's caption but not its text, which lives in the
// box's static control, so the driver asks from inside the session. Texts are read wide and
// printed as hex of their UTF-16 code units, so the letters the user sees reach the driver
// unchanged whatever the system's code page.
//
//   window_probe.exe           one "window" line per shown top-level window, then "mode"
//                              and "codepage" (the ANSI code page Wine gave this process)
#include <cstdio>
#include <cstring>
#include <iterator>

#include <windows.h>

// The static control that holds a message box's text, and the class of dialog windows.
constexpr int MessageBoxTextId = 0xFFFF;
constexpr char DialogClass[] = "#32770";

static void PrintHex(const char* key, const wchar_t* text)
{
    std::printf(" %s=", key);
    if (!*text)
        std::printf("-");
    for (const wchar_t* c = text; *c; ++c)
        std::printf("%04x", static_cast<unsigned>(*c));
}

static BOOL CALLBACK PrintButton(HWND child, LPARAM)
{
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Button") != 0 || !IsWindowVisible(child))
        return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(child, text, static_cast<int>(std::size(text)));
    PrintHex("button", text);
    return TRUE;
}

static BOOL CALLBACK PrintWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    char className[256] = {};
    wchar_t title[512] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    RECT frame = {};
    RECT client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWND owner = GetWindow(window, GW_OWNER);
    wchar_t ownerTitle[512] = {};
    if (owner)
        GetWindowTextW(owner, ownerTitle, static_cast<int>(std::size(ownerTitle)));

    std::printf("window class=%s pid=%lu style=%08lx exstyle=%08lx frame=%ld,%ld,%ld,%ld"
                " client=%ld,%ld,%ld,%ld",
                className, static_cast<unsigned long>(process),
                static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), frame.left,
                frame.top, frame.right - frame.left, frame.bottom - frame.top, origin.x, origin.y,
                client.right, client.bottom);
    PrintHex("title", title);
    std::printf(" owned=%d", owner ? 1 : 0);
    PrintHex("owner", ownerTitle);
    if (std::strcmp(className, DialogClass) == 0) {
        wchar_t text[1024] = {};
        GetDlgItemTextW(window, MessageBoxTextId, text, static_cast<int>(std::size(text)));
        PrintHex("text", text);
        EnumChildWindows(window, PrintButton, 0);
    }
    std::printf("\n");
    return TRUE;
}

int main()
{
    EnumWindows(PrintWindow, 0);
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        std::printf("mode %lux%lux%lu\n", static_cast<unsigned long>(mode.dmPelsWidth),
                    static_cast<unsigned long>(mode.dmPelsHeight),
                    static_cast<unsigned long>(mode.dmBitsPerPel));
    std::printf("codepage %u\n", GetACP());
    std::fflush(stdout);
    return 0;
}
