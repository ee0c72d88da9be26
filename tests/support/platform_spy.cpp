/*
 * Swaps entries of the executable's import table for functions that log or count calls in Spy,
 * fail the ones a test has chosen, and pass the others to the saved originals. InstallPlatformSpy
 * starts with a fresh Spy and must run before a spy or RealDisplaySettingsChange is used;
 * RemovePlatformSpy restores the imports but leaves the records readable. Message boxes are
 * answered from a script or, after AnswerRealBoxes, opened for real and answered by a timer that
 * fires inside the box's own message loop. ResetShellState and ReleaseShellLeftovers keep one
 * test's windows, messages and variables from reaching the next.
 */
#include "tests/support/platform_spy.h"

#include <algorithm>
#include <cstring>

#include <GL/gl.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "tests/support/code_pages.h"
#include "tests/support/import_patch.h"
#include "tests/support/program_state.h"

PlatformSpyState Spy;

int PlatformSpyState::Count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int PlatformSpyState::IndexOf(const std::string& call) const
{
    auto found = std::find(calls.begin(), calls.end(), call);
    return found == calls.end() ? -1 : static_cast<int>(found - calls.begin());
}

namespace {

// What PatchImportAs returned for each import; null until InstallPlatformSpy has run, or where the
// executable does not import the function.
decltype(&MessageBoxA) RealMessageBoxA;
decltype(&MessageBoxW) RealMessageBoxW;
decltype(&ChangeDisplaySettingsA) RealChangeDisplaySettingsA;
decltype(&RegisterClassExA) RealRegisterClassExA;
decltype(&UnregisterClassA) RealUnregisterClassA;
decltype(&CreateWindowExA) RealCreateWindowExA;
decltype(&DestroyWindow) RealDestroyWindow;
decltype(&GetDC) RealGetDC;
decltype(&ReleaseDC) RealReleaseDC;
decltype(&ChoosePixelFormat) RealChoosePixelFormat;
decltype(&SetPixelFormat) RealSetPixelFormat;
decltype(&wglCreateContext) RealWglCreateContext;
decltype(&wglMakeCurrent) RealWglMakeCurrent;
decltype(&wglDeleteContext) RealWglDeleteContext;
decltype(&SwapBuffers) RealSwapBuffers;
decltype(&ShowCursor) RealShowCursor;
decltype(&GetCursorPos) RealGetCursorPos;
decltype(&SetCursorPos) RealSetCursorPos;
decltype(&GetClientRect) RealGetClientRect;
decltype(&ReadFile) RealReadFile;
void(APIENTRY* RealGlClear)(GLbitfield);
GLuint(APIENTRY* RealGlGenLists)(GLsizei);

// Real boxes still to answer, the last one answered, and the timer that finds them.
std::deque<int> RealBoxAnswers;
// FindOpenBox passes over this box, which can still be visible when the timer fires again before
// its posted answer is handled.
HWND AnsweredBox;
UINT_PTR RealBoxTimer;

// Counts down a failure setting: true when this call is the one to fail.
bool FailsNow(int& countdown)
{
    // Zero means no failure is set, and a used-up countdown stays at zero, so a setting fails one
    // call and no more.
    if (countdown <= 0)
        return false;
    // A setting of 2 lets one call through (2 becomes 1, false) and fails the next (1 becomes 0,
    // true).
    return --countdown == 0;
}

void Record(const char* call)
{
    Spy.calls.emplace_back(call);
}

// Answers a box from the script.
int AnswerBox(UINT type)
{
    if (!Spy.boxAnswers.empty()) {
        int answer = Spy.boxAnswers.front();
        Spy.boxAnswers.pop_front();
        return answer;
    }
    // The mask drops icon and default-button bits, so MB_YESNO | MB_ICONQUESTION (0x24) still
    // compares equal to MB_YESNO (4).
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// Records a box as the user reads it (TEXT and CAPTION in UTF-16), shown through the wide API
// or the ANSI one; true when it is to open for real.
bool RecordBox(HWND owner, bool wide, const std::wstring& text, const std::wstring& caption,
               UINT type)
{
    std::string narrowText = Narrowed(text, Windows1250CodePage);
    Spy.calls.push_back(wide ? BoxCall(narrowText) : AnsiBoxCall(narrowText));
    // MainWindow and the call list are read at this moment, so the record shows whether the box
    // came before or after a teardown or a display restore.
    Spy.boxes.push_back({owner, wide, text, caption, narrowText,
                         Narrowed(caption, Windows1250CodePage), type, MainWindow,
                         Spy.IndexOf("RestoreDisplayMode") >= 0});
    // AnswerOpenBox clears this flag with its last answer, so boxes after that one go back to the
    // script.
    return Spy.realBoxes;
}

int WINAPI SpyMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Null pointers are recorded as empty texts, while a box that really opens gets the caller's
    // own pointers.
    if (RecordBox(owner, false, Widened(text ? text : "", CP_ACP),
                  Widened(caption ? caption : "", CP_ACP), type))
        return RealMessageBoxA(owner, text, caption, type);
    return AnswerBox(type);
}

int WINAPI SpyMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (RecordBox(owner, true, text ? text : L"", caption ? caption : L"", type))
        return RealMessageBoxW(owner, text, caption, type);
    return AnswerBox(type);
}

LONG WINAPI SpyChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    // A null mode asks Windows for the default display mode again. It gets its own name in the
    // call list, which RecordBox looks for.
    if (!mode) {
        Record("RestoreDisplayMode");
        Spy.displayRestoreFlags.push_back(flags);
        // With the fake on, a restore reports success whatever displayChangeResult says; that
        // setting shapes switches to a mode only.
        LONG result = Spy.fakeDisplayChange ? DISP_CHANGE_SUCCESSFUL
                                            : RealChangeDisplaySettingsA(mode, flags);
        Spy.displayRestoreResults.push_back(result);
        return result;
    }
    Record("ChangeDisplaySettingsA");
    Spy.displayModes.push_back(*mode);
    Spy.displayModeSizes.push_back(mode->dmSize);
    LONG result =
        Spy.fakeDisplayChange ? Spy.displayChangeResult : RealChangeDisplaySettingsA(mode, flags);
    Spy.displayChangeResults.push_back(result);
    return result;
}

ATOM WINAPI SpyRegisterClassExA(const WNDCLASSEXA* windowClass)
{
    Record("RegisterClassExA");
    // This copies the structure but not its strings: the class and menu name pointers are usable
    // only as long as the caller's own strings are.
    Spy.windowClasses.push_back(*windowClass);
    // Calls that acquire something fail before the real call is made, so a forced failure leaves
    // nothing for the program to release.
    if (FailsNow(Spy.failRegisterClass))
        return 0;
    return RealRegisterClassExA(windowClass);
}

BOOL WINAPI SpyUnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    Record("UnregisterClassA");
    BOOL done = RealUnregisterClassA(name, instance);
    // The real call has already run here, so with a countdown of 1 the program gets FALSE although
    // the class may be gone.
    return FailsNow(Spy.failUnregisterClass) ? FALSE : done;
}

HWND WINAPI SpyCreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR title, DWORD style,
                               int x, int y, int width, int height, HWND parent, HMENU menu,
                               HINSTANCE instance, LPVOID parameter)
{
    Record("CreateWindowExA");
    Spy.windowStyles.push_back(style);
    Spy.windowExtendedStyles.push_back(extendedStyle);
    HWND window = nullptr;
    if (!FailsNow(Spy.failCreateWindow))
        window = RealCreateWindowExA(extendedStyle, className, title, style, x, y, width, height,
                                     parent, menu, instance, parameter);
    // Added only after the real call returns, so code that runs during window creation does not
    // find the handle here yet. A failed creation adds null, which readers of the list must skip.
    Spy.windowsCreated.push_back(window);
    return window;
}

BOOL WINAPI SpyDestroyWindow(HWND window)
{
    Record("DestroyWindow");
    BOOL done = RealDestroyWindow(window);
    return FailsNow(Spy.failDestroyWindow) ? FALSE : done;
}

HDC WINAPI SpyGetDC(HWND window)
{
    Record("GetDC");
    if (FailsNow(Spy.failGetDC))
        return nullptr;
    return RealGetDC(window);
}

int WINAPI SpyReleaseDC(HWND window, HDC dc)
{
    Record("ReleaseDC");
    int done = RealReleaseDC(window, dc);
    return FailsNow(Spy.failReleaseDC) ? 0 : done;
}

int WINAPI SpyChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    Record("ChoosePixelFormat");
    Spy.pixelFormatsAsked.push_back(*descriptor);
    if (FailsNow(Spy.failChoosePixelFormat))
        return 0;
    return RealChoosePixelFormat(dc, descriptor);
}

BOOL WINAPI SpySetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    Record("SetPixelFormat");
    if (FailsNow(Spy.failSetPixelFormat))
        return FALSE;
    return RealSetPixelFormat(dc, format, descriptor);
}

HGLRC WINAPI SpyWglCreateContext(HDC dc)
{
    Record("wglCreateContext");
    if (FailsNow(Spy.failCreateContext))
        return nullptr;
    return RealWglCreateContext(dc);
}

BOOL WINAPI SpyWglMakeCurrent(HDC dc, HGLRC context)
{
    // A null context releases the current one. It has its own name and its own countdown, so a
    // test can fail the release without failing the selection, and the release is really done
    // either way.
    if (!context) {
        Record("wglMakeCurrent(null)");
        BOOL done = RealWglMakeCurrent(dc, context);
        return FailsNow(Spy.failReleaseCurrent) ? FALSE : done;
    }
    Record("wglMakeCurrent");
    if (FailsNow(Spy.failMakeCurrent))
        return FALSE;
    return RealWglMakeCurrent(dc, context);
}

BOOL WINAPI SpyWglDeleteContext(HGLRC context)
{
    Record("wglDeleteContext");
    BOOL done = RealWglDeleteContext(context);
    return FailsNow(Spy.failDeleteContext) ? FALSE : done;
}

BOOL WINAPI SpySwapBuffers(HDC dc)
{
    // The real swap comes first, so onSwap sees the front buffer with the new frame; its count
    // starts at 1.
    BOOL done = RealSwapBuffers(dc);
    ++Spy.swaps;
    if (Spy.onSwap)
        Spy.onSwap(Spy.swaps);
    return done;
}

int WINAPI SpyShowCursor(BOOL show)
{
    Record(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
    return RealShowCursor(show);
}

BOOL WINAPI SpyGetCursorPos(LPPOINT point)
{
    ++Spy.cursorReads;
    if (FailsNow(Spy.failGetCursorPos))
        return FALSE;
    return RealGetCursorPos(point);
}

BOOL WINAPI SpySetCursorPos(int x, int y)
{
    Record("SetCursorPos");
    Spy.cursorPlaces.push_back({x, y});
    return RealSetCursorPos(x, y);
}

BOOL WINAPI SpyGetClientRect(HWND window, LPRECT rect)
{
    if (FailsNow(Spy.failGetClientRect)) {
        *rect = UnsetClientRect;
        return FALSE;
    }
    return RealGetClientRect(window, rect);
}

GLuint APIENTRY SpyGlGenLists(GLsizei range)
{
    if (FailsNow(Spy.failGenLists))
        return 0;
    return RealGlGenLists(range);
}

BOOL WINAPI SpyReadFile(HANDLE file, LPVOID buffer, DWORD length, LPDWORD got,
                        LPOVERLAPPED overlapped)
{
    ++Spy.fileReads;
    if (FailsNow(Spy.failReadFile)) {
        if (got)
            *got = 0;
        // Set last, so that a caller asking GetLastError right after the failure finds this code.
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    // A forced failure returns before this hook, though the attempt still counts in fileReads.
    if (Spy.beforeReadFile)
        Spy.beforeReadFile(file);
    return RealReadFile(file, buffer, length, got, overlapped);
}

void APIENTRY SpyGlClear(GLbitfield mask)
{
    // The buffer is already cleared when onFrame runs, and nothing drawn after the clear is there
    // yet. A frame that cleared twice would count as two.
    RealGlClear(mask);
    ++Spy.framesDrawn;
    if (Spy.onFrame)
        Spy.onFrame(Spy.framesDrawn);
}

// Function is deduced from both the saved pointer and the spy, so a spy whose signature differs
// from its import does not compile.
template <typename Function>
void Patch(Function& real, const char* dll, const char* name, Function spy)
{
    real = PatchImportAs(dll, name, spy);
}

} // namespace

std::string BoxCall(const std::string& text)
{
    return "MessageBoxW: " + text;
}

std::string AnsiBoxCall(const std::string& text)
{
    return "MessageBoxA: " + text;
}

void InstallPlatformSpy()
{
    // This discards earlier records and settings, so a test must set its failures, answers and
    // callbacks after installing.
    Spy = PlatformSpyState();
    Patch(RealMessageBoxA, "user32.dll", "MessageBoxA", &SpyMessageBoxA);
    Patch(RealMessageBoxW, "user32.dll", "MessageBoxW", &SpyMessageBoxW);
    Patch(RealChangeDisplaySettingsA, "user32.dll", "ChangeDisplaySettingsA",
          &SpyChangeDisplaySettingsA);
    Patch(RealRegisterClassExA, "user32.dll", "RegisterClassExA", &SpyRegisterClassExA);
    Patch(RealUnregisterClassA, "user32.dll", "UnregisterClassA", &SpyUnregisterClassA);
    Patch(RealCreateWindowExA, "user32.dll", "CreateWindowExA", &SpyCreateWindowExA);
    Patch(RealDestroyWindow, "user32.dll", "DestroyWindow", &SpyDestroyWindow);
    Patch(RealGetDC, "user32.dll", "GetDC", &SpyGetDC);
    Patch(RealReleaseDC, "user32.dll", "ReleaseDC", &SpyReleaseDC);
    Patch(RealShowCursor, "user32.dll", "ShowCursor", &SpyShowCursor);
    Patch(RealGetCursorPos, "user32.dll", "GetCursorPos", &SpyGetCursorPos);
    Patch(RealSetCursorPos, "user32.dll", "SetCursorPos", &SpySetCursorPos);
    Patch(RealGetClientRect, "user32.dll", "GetClientRect", &SpyGetClientRect);
    Patch(RealReadFile, "kernel32.dll", "ReadFile", &SpyReadFile);
    // These two and SwapBuffers are exported by gdi32, although they serve OpenGL; the wgl
    // functions come from opengl32.
    Patch(RealChoosePixelFormat, "gdi32.dll", "ChoosePixelFormat", &SpyChoosePixelFormat);
    Patch(RealSetPixelFormat, "gdi32.dll", "SetPixelFormat", &SpySetPixelFormat);
    Patch(RealSwapBuffers, "gdi32.dll", "SwapBuffers", &SpySwapBuffers);
    Patch(RealWglCreateContext, "opengl32.dll", "wglCreateContext", &SpyWglCreateContext);
    Patch(RealWglMakeCurrent, "opengl32.dll", "wglMakeCurrent", &SpyWglMakeCurrent);
    Patch(RealWglDeleteContext, "opengl32.dll", "wglDeleteContext", &SpyWglDeleteContext);
    Patch(RealGlClear, "opengl32.dll", "glClear", &SpyGlClear);
    Patch(RealGlGenLists, "opengl32.dll", "glGenLists", &SpyGlGenLists);
}

void RemovePlatformSpy()
{
    // Stopped first, so that no late tick answers a box once the test is over.
    if (RealBoxTimer) {
        KillTimer(nullptr, RealBoxTimer);
        RealBoxTimer = 0;
    }
    RealBoxAnswers.clear();
    RestoreImports();
    // The callbacks may refer to a test's local variables, so they must not outlive it. The counts
    // and lists are kept.
    Spy.onFrame = nullptr;
    Spy.onSwap = nullptr;
    Spy.beforeReadFile = nullptr;
}

LONG RealDisplaySettingsChange(DEVMODEA* mode, DWORD flags)
{
    return RealChangeDisplaySettingsA(mode, flags);
}

std::vector<ShownBoxRecord> ShownBoxes;

namespace {

// EnumChildWindows calls this for each control of the box, with the record to fill passed through
// the LPARAM.
BOOL CALLBACK ReadBoxControl(HWND control, LPARAM record)
{
    ShownBoxRecord& box = *reinterpret_cast<ShownBoxRecord*>(record);
    char className[32] = {};
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Button") == 0) {
        // These are ids such as IDYES (6), the same kind of value that AnswerOpenBox posts back.
        box.buttons.push_back(GetDlgCtrlID(control));
    } else if (lstrcmpiA(className, "Static") == 0) {
        // A box's icon and its text are both static controls; only the type bits of the style tell
        // them apart.
        if ((GetWindowLongPtrA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            box.icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        } else {
            // Room for 511 characters and the terminator; GetWindowTextW cuts a longer text.
            wchar_t text[512] = {};
            GetWindowTextW(control, text, 512);
            box.text = text;
        }
    }
    return TRUE;
}

BOOL CALLBACK FindOpenBox(HWND window, LPARAM found)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // #32770 is the system's dialog class, which message boxes use. The visibility test skips a
    // box that is still being built.
    if (window != AnsweredBox && lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the box's own message loop.
void CALLBACK AnswerOpenBox(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOpenBox, reinterpret_cast<LPARAM>(&box));
    // With no box open yet, the timer simply tries again at its next tick.
    if (!box || RealBoxAnswers.empty())
        return;
    ShownBoxRecord record = {};
    record.owner = GetWindow(box, GW_OWNER);
    wchar_t caption[256] = {};
    GetWindowTextW(box, caption, 256);
    record.caption = caption;
    EnumChildWindows(box, ReadBoxControl, reinterpret_cast<LPARAM>(&record));
    // IsWindow turns false for a destroyed window, so one living window among those created is
    // enough to set the flag.
    for (HWND window : Spy.windowsCreated)
        record.programWindowAlive = record.programWindowAlive || (window && IsWindow(window));
    ShownBoxes.push_back(record);

    AnsweredBox = box;
    // Posted, not sent, so this callback returns to the box's loop first. A WM_COMMAND with a
    // button's id and a zero high word reads as a click on it, which closes the box.
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(RealBoxAnswers.front()), 0);
    RealBoxAnswers.pop_front();
    if (RealBoxAnswers.empty()) {
        // The box now open is not affected, as its real call is already running.
        Spy.realBoxes = false;
        KillTimer(nullptr, RealBoxTimer);
        RealBoxTimer = 0;
    }
}

} // namespace

void AnswerRealBoxes(std::vector<int> answers)
{
    ShownBoxes.clear();
    RealBoxAnswers.assign(answers.begin(), answers.end());
    AnsweredBox = nullptr;
    // An empty list keeps boxes closed and scripted. A timer still running from an earlier call
    // then finds no answers and does nothing.
    Spy.realBoxes = !answers.empty();
    // The timer has no window, so its ticks reach this thread's queue and any loop that dispatches
    // messages runs them, a modal box's included. A running timer is reused.
    if (Spy.realBoxes && !RealBoxTimer)
        RealBoxTimer = SetTimer(nullptr, 0, 10, AnswerOpenBox);
}

void ResetShellState()
{
    ResetProgramState();
    // This has to follow ResetProgramState, which sets the handle to null.
    InstanceHandle = GetModuleHandleA(nullptr); // as the entry point's first step sets it
    MSG message;
    // Queued messages are removed without being dispatched, so no window procedure acts on them.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void ReleaseShellLeftovers()
{
    // Any one of the three is reason enough, so an opening that stopped halfway is closed too.
    if (MainWindow || DeviceContext || RenderContext)
        CloseRenderWindow();
    // Windows refuses to unregister a class while a window of it exists, so this follows the
    // teardown. If the class is not registered, the call returns FALSE, which is ignored.
    UnregisterClassA(WindowClassName, GetModuleHandleA(nullptr));
    MSG message;
    // Emptied last, to catch messages that the teardown itself left in the queue.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}
