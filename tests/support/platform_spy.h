#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

// Stands between the program's code and a few Win32, WGL and OpenGL imports: records every
// call in order, answers message boxes from a script, and makes chosen calls fail. Calls
// that are not told to fail go to the real functions.
struct MessageBoxRecord
{
    HWND owner;
    bool wide; // shown through MessageBoxW; false for MessageBoxA
    // What the user reads: the wide call's own units, or the ANSI call's bytes as the system
    // reads them, in its code page.
    std::wstring wideText;
    std::wstring wideCaption;
    // The same in Windows-1250 bytes, the form the tests write texts in (a letter that code
    // page lacks reads "?").
    std::string text;
    std::string caption;
    UINT type;
    // Program state when the box was shown: a box after a teardown sees no window.
    HWND mainWindow;
    bool displayRestored; // a ChangeDisplaySettingsA(null, 0) came before this box
};

struct PlatformSpyState
{
    // In call order: "RegisterClassExA", "ChangeDisplaySettingsA", "RestoreDisplayMode",
    // "CreateWindowExA", "GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext",
    // "wglMakeCurrent", "wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC",
    // "DestroyWindow", "UnregisterClassA", "ShowCursor", "SetCursorPos", and a box as
    // BoxCall(text) or, through the ANSI API, AnsiBoxCall(text).
    std::vector<std::string> calls;
    std::vector<MessageBoxRecord> boxes;
    // Answers for boxes, in order; when empty, Yes/No boxes answer IDYES and others IDOK.
    std::deque<int> boxAnswers;
    // Lets boxes open for real (for tests that read and answer them on screen).
    bool realBoxes = false;

    // The display-mode switch: the real call when not set, else this result.
    bool fakeDisplayChange = true;
    LONG displayChangeResult = DISP_CHANGE_SUCCESSFUL;
    std::vector<DEVMODEA> displayModes; // the records passed to a switch
    std::vector<DWORD> displayModeSizes;
    std::vector<LONG> displayChangeResults; // what each switch returned to the program
    // Each ChangeDisplaySettingsA(null, ...): the flags passed and what it returned.
    std::vector<DWORD> displayRestoreFlags;
    std::vector<LONG> displayRestoreResults;

    // Failures: the named call reports failure (after doing its real work, for the
    // releasing calls, so nothing leaks). A count of N fails the Nth call from now on
    // (1 = the next one); 0 never fails.
    int failRegisterClass = 0;
    int failCreateWindow = 0;
    int failGetDC = 0;
    int failChoosePixelFormat = 0;
    int failSetPixelFormat = 0;
    int failCreateContext = 0;
    int failMakeCurrent = 0;    // selecting a context
    int failReleaseCurrent = 0; // wglMakeCurrent(null, null)
    int failDeleteContext = 0;
    int failReleaseDC = 0;
    int failDestroyWindow = 0;
    int failUnregisterClass = 0;
    int failGetCursorPos = 0;  // a failed read leaves the point as it was
    int failReadFile = 0;      // a failed file read, as a disk error gives: nothing read
    int failGetClientRect = 0; // a failed read leaves UnsetClientRect in the rectangle
    int failGenLists = 0;      // glGenLists answers 0 and reserves no names

    std::vector<PIXELFORMATDESCRIPTOR> pixelFormatsAsked;
    std::vector<WNDCLASSEXA> windowClasses; // the records passed to RegisterClassExA
    std::vector<HWND> windowsCreated;       // what CreateWindowExA returned, null included
    std::vector<DWORD> windowStyles;
    std::vector<DWORD> windowExtendedStyles;

    // File reads (ReadFile), kept out of the call list. beforeReadFile, when set, runs before
    // each real read with the file's handle: a test changes the file there, between the size
    // the loader saw and its read, as another program could, and so shortens what the read
    // returns.
    int fileReads = 0;
    std::function<void(HANDLE file)> beforeReadFile;

    int framesDrawn = 0; // glClear calls
    int cursorReads = 0; // GetCursorPos calls, kept out of the call list: one every frame
    std::vector<POINT> cursorPlaces; // where each SetCursorPos put the cursor
    int swaps = 0;
    // Called at the start of every frame (its glClear) and after every buffer swap, with
    // the count so far; a test drives the frame loop from here.
    std::function<void(int frame)> onFrame;
    std::function<void(int swap)> onSwap;

    int Count(const std::string& call) const;
    // Index of the first call named so, or -1.
    int IndexOf(const std::string& call) const;
};

extern PlatformSpyState Spy;

// The call-list entry of a box that shows TEXT (Windows-1250 bytes) through MessageBoxW, and of
// one through MessageBoxA.
std::string BoxCall(const std::string& text);
std::string AnsiBoxCall(const std::string& text);

// What the rectangle holds after a failed GetClientRect here. The platform leaves it unset; a
// size that no window of the program has shows a caller that reads it all the same.
constexpr RECT UnsetClientRect = {0, 0, 3, 1000};

void InstallPlatformSpy();
void RemovePlatformSpy();

// The platform's own ChangeDisplaySettingsA, past the spy (once the spy has been installed):
// what a test asks the platform itself, unrecorded.
LONG RealDisplaySettingsChange(DEVMODEA* mode, DWORD flags);

// A message box that really opened, as its controls showed it.
struct ShownBoxRecord
{
    HWND owner;
    std::wstring caption; // as the user reads them
    std::wstring text;
    std::vector<int> buttons; // control ids, in the box's order
    HICON icon;               // null for a box without one
    bool programWindowAlive;  // a window the program created still existed while it was open
};

// Lets real boxes open (Spy.realBoxes) and answers them one by one from answers, reading
// each one first into ShownBoxes. Boxes beyond the answers are left to the spy again.
void AnswerRealBoxes(std::vector<int> answers);
extern std::vector<ShownBoxRecord> ShownBoxes;

// Puts every program-wide variable back to its start value (ResetProgramState), sets
// InstanceHandle as the entry point does, and empties this thread's message queue, so that
// no state, quit message or key left by one test can reach the next one.
void ResetShellState();

// Releases what a test may have left behind: the render window (through the program's own
// teardown) and the window class, which a declined fallback question leaves registered.
// Call it with the spy installed, so that a teardown box is answered and never shown.
void ReleaseShellLeftovers();
