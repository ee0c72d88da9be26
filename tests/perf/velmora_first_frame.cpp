// The program itself (its WinMain is compiled in unchanged), ending at its first swap: the
// start question is answered No without a box, and the first SwapBuffers ends the process.
// Both take effect through this executable's import table, set before WinMain runs. The
// other replaced imports only note when the start-up reached them, for --report.
#include <cstring>

#include <windows.h>
#include <GL/gl.h>

#include "tests/perf/first_frame_report.h"
#include "tests/support/expected_texts.h"
#include "tests/support/import_patch.h"

// The Real pointers keep the functions that the imports led to before patching, so each
// replacement can pass its call on. The first two are set on every run, the others only with
// --report.
static decltype(&MessageBoxA) RealMessageBoxA;
static decltype(&SwapBuffers) RealSwapBuffers;
static decltype(&CreateWindowExA) RealCreateWindowExA;
static decltype(&wglMakeCurrent) RealWglMakeCurrent;
static decltype(&ShowWindow) RealShowWindow;
static void(APIENTRY* RealGlTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                        GLenum, const GLvoid*);
static GLuint(APIENTRY* RealGlGenLists)(GLsizei);
static void(APIENTRY* RealGlClear)(GLbitfield);
static decltype(&ShowCursor) RealShowCursor;

static int WINAPI AnswerStartQuestion(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The null test comes first because strcmp may not be given a null pointer. A box with any
    // other caption still appears and waits for its answer.
    if (caption && std::strcmp(caption, Expected::StartCaption) == 0) {
        MarkMilestone("question");
        return IDNO;
    }
    return RealMessageBoxA(owner, text, caption, type);
}

static BOOL WINAPI SwapAndEnd(HDC deviceContext)
{
    // The real swap returns before the report is made, so its duration counts. ExitProcess does
    // not return, which is why no value is handed back.
    RealSwapBuffers(deviceContext);
    ReportFirstSwap("velmora");
    ExitProcess(0);
}

static HWND WINAPI MarkCreateWindow(DWORD extendedStyle, LPCSTR className, LPCSTR title,
                                    DWORD style, int x, int y, int width, int height, HWND parent,
                                    HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    // Marked after the call, so the milestone also covers the messages the window procedure
    // handles while the window is being created.
    HWND window = RealCreateWindowExA(extendedStyle, className, title, style, x, y, width, height,
                                      parent, menu, instance, parameter);
    MarkMilestone("window");
    return window;
}

static BOOL WINAPI MarkMakeCurrent(HDC deviceContext, HGLRC context)
{
    BOOL done = RealWglMakeCurrent(deviceContext, context);
    MarkMilestone("context");
    return done;
}

static BOOL WINAPI MarkShowWindow(HWND window, int command)
{
    BOOL done = RealShowWindow(window, command);
    MarkMilestone("shown");
    return done;
}

static void APIENTRY MarkTexImage(GLenum target, GLint level, GLint components, GLsizei width,
                                  GLsizei height, GLint border, GLenum format, GLenum type,
                                  const GLvoid* pixels)
{
    // Marked on both sides: the first milestone ends the work of preparing the pixels, the second
    // ends the upload call itself. This happens again for each texture level uploaded.
    MarkMilestone("texture_decoded");
    RealGlTexImage2D(target, level, components, width, height, border, format, type, pixels);
    MarkMilestone("texture_uploaded");
}

static GLuint APIENTRY MarkGenLists(GLsizei count)
{
    // Marked before the call, so the time to create the lists counts towards the milestone that
    // follows.
    MarkMilestone("font_lists");
    return RealGlGenLists(count);
}

static int WINAPI MarkShowCursor(BOOL show)
{
    MarkMilestone("cursor");
    return RealShowCursor(show);
}

static void APIENTRY MarkClear(GLbitfield mask)
{
    MarkMilestone("frame");
    RealGlClear(mask);
}

static int InstallFirstFrameExit()
{
    // Marked ahead of the patching, so the cost of the patching falls after this milestone.
    MarkMilestone("static_init");
    RealMessageBoxA = PatchImportAs("user32.dll", "MessageBoxA", &AnswerStartQuestion);
    RealSwapBuffers = PatchImportAs("gdi32.dll", "SwapBuffers", &SwapAndEnd);
    if (!RealMessageBoxA || !RealSwapBuffers)
        ExitProcess(2); // would measure a different program
    // The search covers the whole command line, the program's own path included.
    if (std::strstr(GetCommandLineA(), "--report")) {
        RealCreateWindowExA = PatchImportAs("user32.dll", "CreateWindowExA", &MarkCreateWindow);
        RealWglMakeCurrent = PatchImportAs("opengl32.dll", "wglMakeCurrent", &MarkMakeCurrent);
        RealShowWindow = PatchImportAs("user32.dll", "ShowWindow", &MarkShowWindow);
        RealGlTexImage2D = PatchImportAs("opengl32.dll", "glTexImage2D", &MarkTexImage);
        RealGlGenLists = PatchImportAs("opengl32.dll", "glGenLists", &MarkGenLists);
        RealShowCursor = PatchImportAs("user32.dll", "ShowCursor", &MarkShowCursor);
        RealGlClear = PatchImportAs("opengl32.dll", "glClear", &MarkClear);
    }
    return 1;
}

// The initializer of this namespace-scope constant runs in the C++ start-up, which is what puts
// the patches in place before WinMain. The value 1 is there only because an initializer needs one.
[[maybe_unused]] static const int FirstFrameExitInstalled = InstallFirstFrameExit();
