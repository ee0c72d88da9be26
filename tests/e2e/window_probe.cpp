// Lists the shown top-level windows of the Wine session it runs in, one line each, for the
// end-to-end driver: X shows a message box's caption but not its text, which lives in the
// box's static control, so the driver asks from inside the session. Texts are printed as hex
// of their ANSI bytes, so Windows-1250 reaches the driver unchanged.
//
//   window_probe.exe           one "window" line per shown top-level window, then "mode"
#include <cstdio>
#include <cstring>

#include <windows.h>

// The static control that holds a message box's text, and the class of dialog windows.
constexpr int MessageBoxTextId = 0xFFFF;
constexpr char DialogClass[] = "#32770";

static void PrintHex(const char* key, const char* text)
{
    std::printf(" %s=", key);
    if (!*text)
        std::printf("-");
    for (const char* c = text; *c; ++c)
        std::printf("%02x", static_cast<unsigned char>(*c));
}

static BOOL CALLBACK PrintButton(HWND child, LPARAM)
{
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Button") != 0 || !IsWindowVisible(child))
        return TRUE;
    char text[256] = {};
    GetWindowTextA(child, text, sizeof text);
    PrintHex("button", text);
    return TRUE;
}

static BOOL CALLBACK PrintWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    char className[256] = {};
    char title[512] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    RECT frame = {};
    RECT client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWND owner = GetWindow(window, GW_OWNER);
    char ownerTitle[512] = {};
    if (owner)
        GetWindowTextA(owner, ownerTitle, sizeof ownerTitle);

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
        char text[1024] = {};
        GetDlgItemTextA(window, MessageBoxTextId, text, sizeof text);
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
    std::fflush(stdout);
    return 0;
}
