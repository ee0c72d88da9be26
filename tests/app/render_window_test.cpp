#include "app/render_window.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/win_main.h"
#include "app/window_proc.h"
#include "render/textures.h"
#include "motion/screen_geometry.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"

namespace {

const char SetupCaption[] = "ERROR";
const char DisplayModeCaption[] = "Chyba pri inicializacii grafickeho rezimu";
const char FallbackQuestion[] =
    "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?";
const char ClosingText[] = "Program se uzavrie.";
constexpr UINT SetupBoxType = MB_OK | MB_ICONWARNING;
constexpr UINT TeardownBoxType = MB_OK | MB_ICONINFORMATION;
constexpr DWORD Clipping = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Spelled here on purpose: the display-mode record without its later panning fields.
constexpr WORD ShortDisplayModeSize = 148;

class RenderWindowTest : public ShellTest
{};

bool ClassRegistered()
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    return GetClassInfoExA(GetModuleHandleA(nullptr), "OpenGL", &info) != 0;
}

std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : Spy.boxes)
        texts.push_back(box.text);
    return texts;
}

void ExpectBox(const MessageBoxRecord& box, const char* text, const char* caption, UINT type)
{
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.type, type) << "text " << box.text;
    EXPECT_EQ(box.owner, nullptr) << "text " << box.text;
}

// The calls of a teardown that has everything to release, in the order they must come.
const std::vector<std::string> FullTeardown = {
    "ShowCursor(TRUE)", "wglMakeCurrent(null)", "wglDeleteContext",
    "ReleaseDC",        "DestroyWindow",        "UnregisterClassA",
};

struct OpeningFailure
{
    const char* step;
    int PlatformSpyState::*fail;
    const char* text;
    std::vector<std::string> released; // what the teardown has to give back
    std::vector<std::string> teardownBoxes = {};
};

TEST_F(RenderWindowTest, FailuresAfterTheWindowReleaseEverythingBeforeTheirBox)
{
    const OpeningFailure failures[] = {
        {"window", &PlatformSpyState::failCreateWindow, "Chyba pri tvorbe okna.", {}},
        {"device context",
         &PlatformSpyState::failGetDC,
         "Nejde vytvorit GL Device Context.",
         {"DestroyWindow"}},
        {"choose format",
         &PlatformSpyState::failChoosePixelFormat,
         "Nejde n\xE1jst PixelFormat.",
         {"ReleaseDC", "DestroyWindow"}},
        {"set format",
         &PlatformSpyState::failSetPixelFormat,
         "Nejde nastavit PixelFormat.",
         {"ReleaseDC", "DestroyWindow"}},
        {"create context",
         &PlatformSpyState::failCreateContext,
         "Nejde vytvorit GL Rendering Context.",
         {"ReleaseDC", "DestroyWindow"}},
        {"select context",
         &PlatformSpyState::failMakeCurrent,
         "Nejde aktivovat GL Rendering Context.",
         {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC", "DestroyWindow"},
         // Wine refuses to release the current context when none is current: the teardown
         // reports that step and goes on.
         {"DC a RC chyba."}},
        // No names for the glyph lists: the scene could not be prepared.
        {"glyph lists",
         &PlatformSpyState::failGenLists,
         "Chyba pri inicializ\xE1"
         "cii.",
         {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
    };
    const char* releases[] = {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC",
                              "DestroyWindow"};

    for (const OpeningFailure& failure : failures) {
        SCOPED_TRACE(failure.step);
        StartRow();
        // A whole window first: a later failing opening must not release its handles again.
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
        CloseRenderWindow();
        Spy = PlatformSpyState();

        Spy.*failure.fail = 1;
        EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 0);
        EXPECT_EQ(Spy.*failure.fail, 0) << "the opening never made the call";

        std::vector<std::string> texts = failure.teardownBoxes;
        texts.push_back(failure.text);
        ASSERT_EQ(BoxTexts(), texts);
        const MessageBoxRecord& box = Spy.boxes.back();
        ExpectBox(box, failure.text, SetupCaption, SetupBoxType);
        EXPECT_EQ(box.mainWindow, nullptr);
        EXPECT_TRUE(box.displayRestored);
        EXPECT_EQ(Spy.calls.back(), std::string("MessageBoxA: ") + failure.text);
        EXPECT_LT(Spy.IndexOf("UnregisterClassA"), Spy.IndexOf(Spy.calls.back()));
        for (const char* release : releases) {
            bool expected = false;
            for (const std::string& name : failure.released)
                expected = expected || name == release;
            EXPECT_EQ(Spy.Count(release), expected ? 1 : 0) << release;
        }
        EXPECT_EQ(Spy.Count("ShowCursor(FALSE)"), 0);
        EXPECT_EQ(MainWindow, nullptr);
        EXPECT_EQ(DeviceContext, nullptr);
        EXPECT_EQ(RenderContext, nullptr);
        for (HWND window : Spy.windowsCreated)
            EXPECT_FALSE(window && IsWindow(window));
        EXPECT_FALSE(ClassRegistered());
    }
}

TEST_F(RenderWindowTest, UnreadableFilesAreNamedBeforeTheSceneFailure)
{
    // A directory with no data/ below it.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA("tests"));
    int opened = OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0);
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(opened, 0);
    ASSERT_EQ(Spy.boxes.size(), 3u);
    ExpectBox(Spy.boxes[0], "Chyba na\xE8\xEDtania obr\xE1zka.", TextureFileNames[FontTextureSlot],
              MB_OK | MB_ICONERROR);
    ExpectBox(Spy.boxes[1], "Chyba na\xE8\xEDtania obr\xE1zka.", TextureFileNames[CubeTextureSlot],
              MB_OK | MB_ICONERROR);
    ExpectBox(Spy.boxes[2],
              "Chyba pri inicializ\xE1"
              "cii.",
              SetupCaption, SetupBoxType);
    EXPECT_NE(Spy.boxes[1].mainWindow, nullptr);
    EXPECT_EQ(Spy.boxes[2].mainWindow, nullptr);
    EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
    EXPECT_EQ(Spy.Count("ShowCursor(FALSE)"), 0);
    EXPECT_EQ(RenderContext, nullptr);
}

TEST_F(RenderWindowTest, RealFailureBoxOpensAfterTheWindowIsGone)
{
    Spy.failChoosePixelFormat = 1;
    AnswerRealBoxes({IDOK});
    EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 0);

    ASSERT_EQ(ShownBoxes.size(), 1u);
    const ShownBoxRecord& box = ShownBoxes[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, SetupCaption);
    EXPECT_EQ(box.wideText, L"Nejde n\u00E1jst PixelFormat.");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_WARNING));
    EXPECT_FALSE(box.programWindowAlive);
}

TEST_F(RenderWindowTest, RefusedClassRegistrationTearsNothingDown)
{
    for (int fullscreen : {0, 1}) {
        SCOPED_TRACE(fullscreen);
        StartRow();
        Spy.failRegisterClass = 1;
        EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits,
                                   static_cast<unsigned char>(fullscreen)),
                  0);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], "Chyba pri registracii triedy okna.", SetupCaption, SetupBoxType);
        std::vector<std::string> expected = {"RegisterClassExA",
                                             "MessageBoxA: Chyba pri registracii triedy okna."};
        EXPECT_EQ(Spy.calls, expected);
    }
}

TEST_F(RenderWindowTest, NamedDisplayModeResultsBoxThenAskAndGoOnInAWindow)
{
    struct Row
    {
        LONG result;
        const char* text;
    };
    const Row rows[] = {
        {DISP_CHANGE_RESTART,
         "The computer must be restarted in order for the graphics mode to work."},
        {DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode."},
        {DISP_CHANGE_BADMODE, "The graphics mode is not supported."},
        {DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed in."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        StartRow();
        Spy.displayChangeResult = row.result;
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);

        ASSERT_EQ(Spy.boxes.size(), 2u);
        ExpectBox(Spy.boxes[0], row.text, DisplayModeCaption, MB_OK | MB_ICONERROR);
        ExpectBox(Spy.boxes[1], FallbackQuestion, "Chyba", MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(Fullscreen, 0);
        ASSERT_EQ(Spy.windowStyles.size(), 1u);
        EXPECT_EQ(Spy.windowStyles[0], WS_OVERLAPPEDWINDOW | Clipping);
        EXPECT_EQ(Spy.windowExtendedStyles[0], DWORD(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));

        CloseRenderWindow();
        EXPECT_EQ(Spy.Count("RestoreDisplayMode"), 0); // the mode was never changed
    }
}

TEST_F(RenderWindowTest, UnlistedDisplayModeResultsGoStraightToTheQuestion)
{
    for (LONG result : {LONG(DISP_CHANGE_NOTUPDATED), LONG(DISP_CHANGE_BADPARAM), LONG(-6), LONG(2),
                        LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(result);
        StartRow();
        Spy.displayChangeResult = result;
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], FallbackQuestion, "Chyba", MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(Fullscreen, 0);
    }
}

TEST_F(RenderWindowTest, DeclinedFallbackClosesWithoutTeardown)
{
    // Escape on the question answers IDCANCEL: anything but Yes ends the opening.
    for (int answer : {IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        StartRow();
        Spy.displayChangeResult = DISP_CHANGE_BADMODE;
        Spy.boxAnswers = {IDOK, answer};
        EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 0);

        ASSERT_EQ(Spy.boxes.size(), 3u);
        ExpectBox(Spy.boxes[2], ClosingText, SetupCaption, MB_OK | MB_ICONERROR);
        EXPECT_EQ(Spy.calls.back(), std::string("MessageBoxA: ") + ClosingText);
        EXPECT_EQ(Spy.Count("CreateWindowExA"), 0);
        EXPECT_EQ(Spy.Count("ShowCursor(TRUE)"), 0);
        EXPECT_EQ(Spy.Count("UnregisterClassA"), 0);
        EXPECT_TRUE(ClassRegistered()); // left so: the program ends at once
    }
}

// The shared session's screen is 24 bits deep, where Wine refuses 800x600x16.
TEST_F(RenderWindowTest, RealRefusalOnTheDeepScreenOffersAWindow)
{
    Spy.fakeDisplayChange = false;
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);

    ASSERT_EQ(Spy.displayChangeResults.size(), 1u);
    EXPECT_EQ(Spy.displayChangeResults[0], DISP_CHANGE_BADMODE);
    ASSERT_EQ(Spy.boxes.size(), 2u);
    ExpectBox(Spy.boxes[0], "The graphics mode is not supported.", DisplayModeCaption,
              MB_OK | MB_ICONERROR);
    ExpectBox(Spy.boxes[1], FallbackQuestion, "Chyba", MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(Fullscreen, 0);
    LONG_PTR style = GetWindowLongPtrA(MainWindow, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(style & WS_POPUP, 0);
    RECT client;
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(client.right, WindowWidth);
    EXPECT_EQ(client.bottom, WindowHeight);

    CloseRenderWindow();
    EXPECT_EQ(Spy.Count("RestoreDisplayMode"), 0);
}

TEST_F(RenderWindowTest, DisplayModeRecordIsZeroedWithTheShortSize)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);
    ASSERT_EQ(Spy.displayModes.size(), 1u);

    DEVMODEA expected;
    std::memset(&expected, 0, sizeof expected);
    expected.dmSize = ShortDisplayModeSize;
    expected.dmPelsWidth = WindowWidth;
    expected.dmPelsHeight = WindowHeight;
    expected.dmBitsPerPel = WindowBits;
    expected.dmFields = 0x00040000 | 0x00080000 | 0x00100000; // bits, width, height
    const auto* seen = reinterpret_cast<const unsigned char*>(&Spy.displayModes[0]);
    const auto* wanted = reinterpret_cast<const unsigned char*>(&expected);
    for (size_t offset = 0; offset < ShortDisplayModeSize; ++offset)
        EXPECT_EQ(seen[offset], wanted[offset]) << "byte " << offset;
}

TEST_F(RenderWindowTest, WindowedOpeningMakesAFramedWindowAtTheOrigin)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);

    const std::vector<std::string> expectedCalls = {
        "RegisterClassExA",  "CreateWindowExA",   "GetDC",
        "ChoosePixelFormat", "SetPixelFormat",    "wglCreateContext",
        "wglMakeCurrent",    "ShowCursor(FALSE)", "SetCursorPos",
    };
    EXPECT_EQ(Spy.calls, expectedCalls);
    EXPECT_TRUE(Spy.boxes.empty());
    EXPECT_EQ(Fullscreen, 0);

    RECT window;
    GetWindowRect(MainWindow, &window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    RECT client;
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(client.right, WindowWidth);
    EXPECT_EQ(client.bottom, WindowHeight);
    POINT clientOrigin = {0, 0};
    ClientToScreen(MainWindow, &clientOrigin);
    EXPECT_GT(clientOrigin.x, 0); // there is a frame around the client area
    EXPECT_GT(clientOrigin.y, 0);
    EXPECT_GT(window.right - window.left, WindowWidth);
    EXPECT_GT(window.bottom - window.top, WindowHeight);

    char text[64] = {};
    GetClassNameA(MainWindow, text, sizeof text);
    EXPECT_STREQ(text, "OpenGL");
    GetWindowTextA(MainWindow, text, sizeof text);
    EXPECT_STREQ(text, "Velmora");
    EXPECT_EQ(Spy.windowStyles[0], WS_OVERLAPPEDWINDOW | Clipping);
    EXPECT_EQ(Spy.windowExtendedStyles[0], DWORD(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_EQ(GetForegroundWindow(), MainWindow);
    EXPECT_EQ(GetFocus(), MainWindow);

    // The context is current on the window's own device context, and the projection
    // follows the client area.
    EXPECT_EQ(wglGetCurrentContext(), RenderContext);
    EXPECT_EQ(wglGetCurrentDC(), DeviceContext);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], WindowWidth);
    EXPECT_EQ(viewport[3], WindowHeight);

    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, CursorCentreX);
    EXPECT_EQ(cursor.y, CursorCentreY);
}

// A client size the platform cannot report leaves the rectangle unset: the projection is the
// one of the asked-for size, whichever mode. Full screen never asks.
TEST_F(RenderWindowTest, UnreadableClientSizeTakesTheAskedForSize)
{
    struct Row
    {
        const char* name;
        unsigned char fullscreen;
        int clientReads; // how many reads the opening makes
    };
    const Row rows[] = {{"windowed", 0, 1}, {"full screen", 1, 0}};
    constexpr int AskedWidth = 640;
    constexpr int AskedHeight = 480;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartRow();
        Spy.failGetClientRect = 1;
        ASSERT_EQ(
            OpenRenderWindow(WindowTitle, AskedWidth, AskedHeight, WindowBits, row.fullscreen), 1);
        EXPECT_EQ(Spy.failGetClientRect, 1 - row.clientReads);
        EXPECT_TRUE(Spy.boxes.empty());

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], AskedWidth);
        EXPECT_EQ(viewport[3], AskedHeight);
        Matrix4 expected = PerspectiveMatrix(ExpectedFieldOfView, double(AskedWidth) / AskedHeight,
                                             NearPlaneAsPassed, ExpectedFarPlane);
        EXPECT_TRUE(MatricesNear(ReadMatrix(GL_PROJECTION_MATRIX), expected, 1e-6));
    }
}

// WNDCLASSEXA as the documentation lays it out: 48 bytes with 32-bit pointers and handles, 80
// with 64-bit ones.
constexpr UINT ClassRecordSize32 = 48;
constexpr UINT ClassRecordSize64 = 80;
constexpr bool Pointers64 = sizeof(void*) == 8;
constexpr UINT ClassRecordSize = Pointers64 ? ClassRecordSize64 : ClassRecordSize32;
constexpr UINT OtherClassRecordSize = Pointers64 ? ClassRecordSize32 : ClassRecordSize64;

TEST_F(RenderWindowTest, ClassRecordHasThePlatformsSizeAndTheProgramsProcedure)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    ASSERT_EQ(Spy.windowClasses.size(), 1u);
    WNDCLASSEXA record = Spy.windowClasses[0];

    EXPECT_EQ(record.cbSize, ClassRecordSize);
    EXPECT_EQ(record.style, UINT(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(record.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_EQ(record.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(record.hIcon, LoadIconA(nullptr, IDI_WINLOGO));
    EXPECT_EQ(record.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(record.hbrBackground, nullptr);
    EXPECT_EQ(record.lpszMenuName, nullptr);
    EXPECT_EQ(record.hIconSm, nullptr);
    EXPECT_STREQ(record.lpszClassName, "OpenGL");

    // The other platform's record size is refused.
    record.cbSize = OtherClassRecordSize;
    record.lpszClassName = "VelmoraWrongSizeRecord";
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&record), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(RenderWindowTest, PixelFormatTemplateIsFilledOnceAndReused)
{
    constexpr BYTE FirstOpeningBits = 24; // differs from the later opening's
    constexpr BYTE DepthBits = 16;
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, FirstOpeningBits, 0), 1);
    CloseRenderWindow();
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);

    PIXELFORMATDESCRIPTOR expected;
    std::memset(&expected, 0, sizeof expected);
    expected.nSize = 40;
    expected.nVersion = 1;
    expected.dwFlags = 0x25; // draw to window, OpenGL, double buffer
    expected.cColorBits = FirstOpeningBits;
    expected.cDepthBits = DepthBits;
    ASSERT_EQ(Spy.pixelFormatsAsked.size(), 2u);
    for (const PIXELFORMATDESCRIPTOR& asked : Spy.pixelFormatsAsked)
        EXPECT_EQ(std::memcmp(&asked, &expected, sizeof expected), 0);

    // What the platform gave is double-buffered OpenGL with at least that depth buffer.
    PIXELFORMATDESCRIPTOR chosen = {};
    ASSERT_NE(
        DescribePixelFormat(DeviceContext, GetPixelFormat(DeviceContext), sizeof chosen, &chosen),
        0);
    EXPECT_EQ(chosen.dwFlags & 0x25u, 0x25u);
    EXPECT_GE(chosen.cDepthBits, DepthBits);
}

HGLRC contextAtListDeletion;
void(APIENTRY* RealDeleteLists)(GLuint, GLsizei);

void APIENTRY RecordingDeleteLists(GLuint first, GLsizei count)
{
    contextAtListDeletion = wglGetCurrentContext();
    RealDeleteLists(first, count);
}

TEST_F(RenderWindowTest, TeardownReleasesEveryHandleInReverseOrder)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    HWND window = MainWindow;
    HGLRC context = RenderContext;

    // The font lists must go while their context is still current.
    RealDeleteLists = PatchImportAs("opengl32.dll", "glDeleteLists", &RecordingDeleteLists);
    ASSERT_NE(RealDeleteLists, nullptr);
    contextAtListDeletion = nullptr;
    Spy.calls.clear();

    CloseRenderWindow();

    EXPECT_EQ(contextAtListDeletion, context);
    EXPECT_EQ(Spy.calls, FullTeardown);
    EXPECT_TRUE(Spy.boxes.empty());
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(DeviceContext, nullptr);
    EXPECT_EQ(RenderContext, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(RenderWindowTest, TeardownRestoresTheDisplayModeExactlyWhenFullscreen)
{
    for (int fullscreen : {0, 1}) {
        SCOPED_TRACE(fullscreen);
        StartRow();
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits,
                                   static_cast<unsigned char>(fullscreen)),
                  1);
        EXPECT_EQ(Fullscreen, fullscreen);
        Spy.calls.clear();
        CloseRenderWindow();

        std::vector<std::string> expected = FullTeardown;
        if (fullscreen)
            expected.insert(expected.begin() + 1, "RestoreDisplayMode");
        EXPECT_EQ(Spy.calls, expected);
    }
}

TEST_F(RenderWindowTest, FailingTeardownStepShowsItsBoxAndGoesOn)
{
    struct Row
    {
        int PlatformSpyState::*fail;
        const char* call;
        const char* text;
    };
    const Row rows[] = {
        {&PlatformSpyState::failReleaseCurrent, "wglMakeCurrent(null)", "DC a RC chyba."},
        {&PlatformSpyState::failDeleteContext, "wglDeleteContext",
         "Chyba: Delete Rendering Context."},
        {&PlatformSpyState::failReleaseDC, "ReleaseDC", "Chyba: Uvolnenia Device Context."},
        {&PlatformSpyState::failDestroyWindow, "DestroyWindow", "Chyba: hWnd."},
        {&PlatformSpyState::failUnregisterClass, "UnregisterClassA", "Nejde odregistrovat okno."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        StartRow();
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
        Spy.calls.clear();
        Spy.*row.fail = 1;
        CloseRenderWindow();

        std::vector<std::string> expected = FullTeardown;
        for (auto call = expected.begin(); call != expected.end(); ++call) {
            if (*call == row.call) {
                expected.insert(call + 1, std::string("MessageBoxA: ") + row.text);
                break;
            }
        }
        EXPECT_EQ(Spy.calls, expected);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], row.text, SetupCaption, TeardownBoxType);
        EXPECT_EQ(MainWindow, nullptr);
        EXPECT_EQ(DeviceContext, nullptr);
        EXPECT_EQ(RenderContext, nullptr);
    }
}

TEST_F(RenderWindowTest, EveryTeardownStepFailingShowsEveryBoxInOrder)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    Spy.failReleaseCurrent = Spy.failDeleteContext = Spy.failReleaseDC = 1;
    Spy.failDestroyWindow = Spy.failUnregisterClass = 1;
    CloseRenderWindow();

    const std::vector<std::string> expected = {
        "DC a RC chyba.", "Chyba: Delete Rendering Context.", "Chyba: Uvolnenia Device Context.",
        "Chyba: hWnd.",   "Nejde odregistrovat okno.",
    };
    EXPECT_EQ(BoxTexts(), expected);
    for (const MessageBoxRecord& box : Spy.boxes)
        ExpectBox(box, box.text.c_str(), SetupCaption, TeardownBoxType);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(DeviceContext, nullptr);
    EXPECT_EQ(RenderContext, nullptr);
}

TEST_F(RenderWindowTest, TeardownWithNothingHeldOnlyShowsTheCursorAndUnregisters)
{
    Fullscreen = 0;
    CloseRenderWindow();
    // No class is registered, so the platform really refuses the unregistration.
    const std::vector<std::string> expected = {"ShowCursor(TRUE)", "UnregisterClassA",
                                               "MessageBoxA: Nejde odregistrovat okno."};
    EXPECT_EQ(Spy.calls, expected);
}

} // namespace
