/*
 * Opens and closes the render window and checks what the program asked of the platform, in which
 * order, and what it left behind. The tests arm failures or answers in Spy, run OpenRenderWindow
 * or CloseRenderWindow, then read Spy's recorded calls, boxes and arguments along with the
 * program's own handles. Where the record is not enough they ask the platform itself, through
 * window rectangles, OpenGL state or the class registration. Spy and the handles are shared by all
 * rows of a table, so each row calls StartRow before it arms anything.
 */
#include "app/render_window.h"

#include <climits>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/window_proc.h"
#include "render/textures.h"
#include "state/screen_geometry.h"
#include "tests/support/expect_box.h"
#include "tests/support/expected_texts.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/window_messages.h"

namespace {

using namespace Expected;

constexpr DWORD Clipping = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Spelled here on purpose: the display-mode record without its later panning fields.
constexpr WORD ShortDisplayModeSize = 148;

class RenderWindowTest : public ShellTest
{};

// Asks the platform instead of Spy's record, so it tells whether the class really exists for this
// module at this moment. The size field has to be filled in before the call.
bool ClassRegistered()
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    return GetClassInfoExA(GetModuleHandleA(nullptr), Expected::RenderWindowClass, &info) != 0;
}

// Gathers the texts in the order the boxes came, so that one comparison checks their number, order
// and wording together.
std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : Spy.boxes)
        texts.push_back(box.text);
    return texts;
}

// One way for an opening to fail. The member pointer lets the table name the Spy counter to arm,
// and the row lists the release calls expected for what had been acquired by then. The order
// within that list is not checked, only how often each call was made.
struct OpeningFailure
{
    const char* step;
    int PlatformSpyState::*fail;
    const char* text;
    std::vector<std::string> released; // what the teardown has to give back
    // Boxes shown by the teardown itself, which come before the box that names the failure.
    std::vector<std::string> teardownBoxes = {};
};

TEST_F(RenderWindowTest, FailuresAfterTheWindowReleaseEverythingBeforeTheirBox)
{
    const OpeningFailure failures[] = {
        {"window", &PlatformSpyState::failCreateWindow, WindowRefused, {}},
        {"device context", &PlatformSpyState::failGetDC, DeviceContextRefused, {"DestroyWindow"}},
        {"choose format",
         &PlatformSpyState::failChoosePixelFormat,
         NoPixelFormat,
         {"ReleaseDC", "DestroyWindow"}},
        {"set format",
         &PlatformSpyState::failSetPixelFormat,
         PixelFormatRefused,
         {"ReleaseDC", "DestroyWindow"}},
        {"create context",
         &PlatformSpyState::failCreateContext,
         RenderContextRefused,
         {"ReleaseDC", "DestroyWindow"}},
        {"select context",
         &PlatformSpyState::failMakeCurrent,
         RenderContextNotSelected,
         {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC", "DestroyWindow"},
         // Wine refuses to release the current context when none is current: the teardown
         // reports that step and goes on.
         {ReleaseCurrentFailed}},
        // No names for the glyph lists: the scene could not be prepared. (Pictures that
        // cannot be read fail it the same way: tests/render/textures_wine_test.cpp.)
        {"glyph lists",
         &PlatformSpyState::failGenLists,
         SceneFailed,
         {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
    };
    // Every release is counted in every row, so that a release of something never acquired fails
    // as surely as a forgotten one.
    const char* releases[] = {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC",
                              "DestroyWindow"};

    for (const OpeningFailure& failure : failures) {
        SCOPED_TRACE(failure.step);
        StartRow();
        // A whole window first: a later failing opening must not release its handles again.
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
        CloseRenderWindow();
        // Starts a fresh record, so that the counts below belong to the failing opening and not to
        // the whole window just closed.
        Spy = PlatformSpyState();

        Spy.*failure.fail = 1;
        // Full screen is asked for, so that the failing opening also has a display mode to put
        // back before its box.
        EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 0);
        // The counter goes from 1 to 0 when the armed call is made. A 1 left here means that the
        // opening never reached the step, and the row would have tested nothing.
        EXPECT_EQ(Spy.*failure.fail, 0) << "the opening never made the call";

        std::vector<std::string> texts = failure.teardownBoxes;
        texts.push_back(failure.text);
        ASSERT_EQ(BoxTexts(), texts);
        const MessageBoxRecord& box = Spy.boxes.back();
        ExpectBox(box, failure.text, SetupCaption, SetupBoxType);
        EXPECT_EQ(box.mainWindow, nullptr);
        EXPECT_TRUE(box.displayRestored);
        EXPECT_EQ(Spy.calls.back(), BoxCall(failure.text));
        // The failure box is the last call, so this puts the end of the teardown, the
        // unregistering of the class, ahead of it.
        EXPECT_LT(Spy.IndexOf("UnregisterClassA"), Spy.IndexOf(Spy.calls.back()));
        for (const char* release : releases) {
            bool expected = false;
            for (const std::string& name : failure.released)
                expected = expected || name == release;
            // For the device context row, for example, DestroyWindow must be counted once and the
            // other three releases not at all.
            EXPECT_EQ(Spy.Count(release), expected ? 1 : 0) << release;
        }
        // The cursor is hidden after the last step that can fail here, so no row may have got that
        // far.
        EXPECT_EQ(Spy.Count("ShowCursor(FALSE)"), 0);
        EXPECT_EQ(MainWindow, nullptr);
        EXPECT_EQ(DeviceContext, nullptr);
        EXPECT_EQ(RenderContext, nullptr);
        // A null entry has no window to look for and is skipped; any real handle recorded must be
        // dead by now.
        for (HWND window : Spy.windowsCreated)
            EXPECT_FALSE(window && IsWindow(window));
        EXPECT_FALSE(ClassRegistered());
    }
}

// Checks with a box that really opens what the table above reads from the record. Refusing the
// pixel format makes a good case because the window and its device context already exist by then
// and have to be released first.
TEST_F(RenderWindowTest, RealFailureBoxOpensAfterTheWindowIsGone)
{
    Spy.failChoosePixelFormat = 1;
    AnswerRealBoxes({IDOK});
    EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 0);

    ASSERT_EQ(ShownBoxes.size(), 1u);
    ExpectShownBox(ShownBoxes[0], NoPixelFormat, SetupCaption, SetupBoxType);
    EXPECT_FALSE(ShownBoxes[0].programWindowAlive);
}

// With no class registered there is nothing to undo. The call list is compared whole: a teardown
// would add ShowCursor(TRUE) and UnregisterClassA even with no handle held, so either of them here
// would fail the row.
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
        ExpectBox(Spy.boxes[0], ClassRefused, SetupCaption, SetupBoxType);
        std::vector<std::string> expected = {"RegisterClassExA", BoxCall(ClassRefused)};
        EXPECT_EQ(Spy.calls, expected);
    }
}

// Each of these results has a text of its own, shown before the question whether to go on in a
// window. No answers are queued, yet the opening succeeds, so the question counts as answered with
// Yes.
TEST_F(RenderWindowTest, NamedDisplayModeResultsBoxThenAskAndGoOnInAWindow)
{
    struct Row
    {
        LONG result;
        const char* text;
    };
    const Row rows[] = {
        {DISP_CHANGE_RESTART, ModeNeedsRestart},
        {DISP_CHANGE_FAILED, ModeFailed},
        {DISP_CHANGE_BADMODE, ModeNotSupported},
        {DISP_CHANGE_BADFLAGS, ModeBadFlags},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        StartRow();
        Spy.displayChangeResult = row.result;
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);

        ASSERT_EQ(Spy.boxes.size(), 2u);
        ExpectBox(Spy.boxes[0], row.text, DisplayModeCaption, DisplayModeBoxType);
        ExpectBox(Spy.boxes[1], FallbackQuestion, FallbackCaption, FallbackBoxType);
        EXPECT_EQ(Fullscreen, 0);
        ASSERT_EQ(Spy.windowStyles.size(), 1u);
        // Full screen was asked for, but after the fallback the window must get the framed style,
        // not the popup one.
        EXPECT_EQ(Spy.windowStyles[0], WS_OVERLAPPEDWINDOW | Clipping);
        EXPECT_EQ(Spy.windowExtendedStyles[0], DWORD(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));

        CloseRenderWindow();
        EXPECT_EQ(Spy.Count("RestoreDisplayMode"), 0); // the mode was never changed
    }
}

// The results with a text of their own are 1, -1, -2 and -4. The values here are the gap at -3,
// the neighbours -5, -6 and 2, and both ends of the range, so a lookup that used the result as an
// unchecked index would fail. With no text to show, the question is the first and only box.
TEST_F(RenderWindowTest, UnlistedDisplayModeResultsGoStraightToTheQuestion)
{
    for (LONG result : {LONG(DISP_CHANGE_NOTUPDATED), LONG(DISP_CHANGE_BADPARAM), LONG(-6), LONG(2),
                        LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(result);
        StartRow();
        Spy.displayChangeResult = result;
        ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], FallbackQuestion, FallbackCaption, FallbackBoxType);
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
        // The first answer closes the box about the unsupported mode; the second one is the reply
        // to the question.
        Spy.boxAnswers = {IDOK, answer};
        EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 0);

        ASSERT_EQ(Spy.boxes.size(), 3u);
        ExpectBox(Spy.boxes[2], ProgramEnds, SetupCaption, ProgramEndsBoxType);
        EXPECT_EQ(Spy.calls.back(), BoxCall(ProgramEnds));
        EXPECT_EQ(Spy.Count("CreateWindowExA"), 0);
        // The teardown shows the cursor and unregisters the class whatever it holds, so zero
        // counts for both prove that it did not run.
        EXPECT_EQ(Spy.Count("ShowCursor(TRUE)"), 0);
        EXPECT_EQ(Spy.Count("UnregisterClassA"), 0);
        EXPECT_TRUE(ClassRegistered()); // left so: the program ends at once
    }
}

// The shared session's screen is 24 bits deep, where Wine refuses 800x600x16.
TEST_F(RenderWindowTest, RealRefusalOnTheDeepScreenOffersAWindow)
{
    // Lets the mode request reach the platform, so that the refusal and its result code are
    // genuine.
    Spy.fakeDisplayChange = false;
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);

    ASSERT_EQ(Spy.displayChangeResults.size(), 1u);
    EXPECT_EQ(Spy.displayChangeResults[0], DISP_CHANGE_BADMODE);
    ASSERT_EQ(Spy.boxes.size(), 2u);
    ExpectBox(Spy.boxes[0], ModeNotSupported, DisplayModeCaption, DisplayModeBoxType);
    ExpectBox(Spy.boxes[1], FallbackQuestion, FallbackCaption, FallbackBoxType);
    EXPECT_EQ(Fullscreen, 0);
    LONG_PTR style = GetWindowLongPtrA(MainWindow, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(style & WS_POPUP, 0);
    RECT client;
    GetClientRect(MainWindow, &client);
    // The frame is added around the requested size, so the client area keeps the full 800 x 600
    // after the fallback as well.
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
    // Setting every byte lets the comparison below also cover the fields the program has no use
    // for: each of them must have been handed over as zero.
    std::memset(&expected, 0, sizeof expected);
    expected.dmSize = ShortDisplayModeSize;
    expected.dmPelsWidth = WindowWidth;
    expected.dmPelsHeight = WindowHeight;
    expected.dmBitsPerPel = WindowBits;
    expected.dmFields = 0x00040000 | 0x00080000 | 0x00100000; // bits, width, height
    const auto* seen = reinterpret_cast<const unsigned char*>(&Spy.displayModes[0]);
    const auto* wanted = reinterpret_cast<const unsigned char*>(&expected);
    // Stops at byte 148, the size the record declares. The two panning fields of a DEVMODEA lie
    // beyond it and are not part of what is promised. Comparing byte by byte names the offset that
    // differs.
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
    // The whole sequence is fixed, not just its members. A pixel format must be set on the device
    // context before wglCreateContext can succeed, and the cursor is hidden and centred last, when
    // nothing can fail any more.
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
    // The window's corner is at (0, 0), so the client area's own origin, in screen coordinates,
    // gives the thickness of the left border and of the caption with the top border. Both must be
    // above zero.
    POINT clientOrigin = {0, 0};
    ClientToScreen(MainWindow, &clientOrigin);
    EXPECT_GT(clientOrigin.x, 0); // there is a frame around the client area
    EXPECT_GT(clientOrigin.y, 0);
    EXPECT_GT(window.right - window.left, WindowWidth);
    EXPECT_GT(window.bottom - window.top, WindowHeight);

    char text[64] = {};
    GetClassNameA(MainWindow, text, sizeof text);
    EXPECT_STREQ(text, Expected::RenderWindowClass);
    GetWindowTextA(MainWindow, text, sizeof text);
    EXPECT_STREQ(text, Expected::RenderWindowTitle);
    EXPECT_EQ(Spy.windowStyles[0], WS_OVERLAPPEDWINDOW | Clipping);
    EXPECT_EQ(Spy.windowExtendedStyles[0], DWORD(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_EQ(GetForegroundWindow(), MainWindow);
    EXPECT_EQ(GetFocus(), MainWindow);

    // The context is current on the window's own device context.
    EXPECT_EQ(wglGetCurrentContext(), RenderContext);
    // OpenGL calls go to whichever context is current on the thread, so both the context and its
    // device context must be the ones the program keeps.
    EXPECT_EQ(wglGetCurrentDC(), DeviceContext);

    // The camera measures the mouse from this point, so a cursor left elsewhere would count as a
    // movement in the first frame.
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, CursorCentreX);
    EXPECT_EQ(cursor.y, CursorCentreY);
}

// What the viewport becomes for each way a size reaches the program: the opening's own
// (the client area it was given, or the asked-for size where it cannot read one or never asks,
// in full screen), and every size message the platform sends the window later. The projection
// follows the same size (its aspect shows it); what it makes of a size is
// tests/render/render_state_wine_test.cpp's.
TEST_F(RenderWindowTest, ViewportFollowsEverySizeTheWindowIsGiven)
{
    constexpr int AskedWidth = 640;
    constexpr int AskedHeight = 480;
    // Stands in a row for a size that cannot be known beforehand. No real size is negative, so -1
    // cannot be mistaken for one.
    constexpr int ClientArea = -1; // the client area as the platform reports it afterwards
    // Builds the step instead of running it: the rows are made before any window exists, so
    // MainWindow may be read only when the returned function is called. The sizes are captured by
    // value because the parameters are gone by then.
    auto sizeMessage = [](unsigned width, unsigned height) {
        return [width, height] {
            EXPECT_EQ(SendMessageA(MainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height)),
                      0);
        };
    };
    struct Row
    {
        const char* how;
        unsigned char fullscreen;
        bool clientUnreadable; // GetClientRect fails during the opening
        int clientReads;       // how many reads the opening makes
        std::function<void()> then;
        int width, height; // the viewport's size; larger than the driver allows is clamped
    };
    const Row rows[] = {
        {"windowed opening", 0, false, 1, [] {}, AskedWidth, AskedHeight},
        {"windowed opening, client size unreadable", 0, true, 1, [] {}, AskedWidth, AskedHeight},
        {"full-screen opening never reads it", 1, true, 0, [] {}, AskedWidth, AskedHeight},
        {"size message", 0, false, 1, sizeMessage(500, 300), 500, 300},
        // Each half is an unsigned 16-bit number, never a negative one.
        {"size message, width past 0x7FFF", 0, false, 1, sizeMessage(0x8000, 600), 0x8000, 600},
        {"size message, height 0xFFFF", 0, false, 1, sizeMessage(1024, 0xFFFF), 1024, 0xFFFF},
        {"real resize", 0, false, 1,
         [] {
             // 500 x 400 is the size of the whole window, frame included, so the client area comes
             // out smaller and the row has to ask for it.
             SetWindowPos(MainWindow, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
             DispatchWaitingMessages();
         },
         ClientArea, ClientArea},
        // A minimised window's zero size arrives too; a zero height is drawn as one row.
        {"minimised", 0, false, 1,
         [] {
             ShowWindow(MainWindow, SW_MINIMIZE);
             DispatchWaitingMessages();
         },
         0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.failGetClientRect = row.clientUnreadable ? 1 : 0;
        ASSERT_EQ(
            OpenRenderWindow(WindowTitle, AskedWidth, AskedHeight, WindowBits, row.fullscreen), 1);
        // Counts the reads through the armed failure. In a window one read takes it from 1 to 0,
        // which is 1 - 1. In full screen it stays at 1 - 0 = 1, which proves that the client area
        // was never asked for.
        EXPECT_EQ(Spy.failGetClientRect, row.clientUnreadable ? 1 - row.clientReads : 0);
        EXPECT_TRUE(Spy.boxes.empty());
        // The full-screen row leaves its failure unused; it must be disarmed before anything else
        // reads a client area.
        Spy.failGetClientRect = 0;
        row.then();

        int width = row.width;
        int height = row.height;
        if (width == ClientArea) {
            RECT client;
            ASSERT_TRUE(GetClientRect(MainWindow, &client));
            width = client.right;
            height = client.bottom;
        }
        // OpenGL silently clamps a viewport to the driver's limits. With a limit of 16384, for
        // example, the width 0x8000 (32768) reads back as 16384, so the expected size is clamped
        // in the same way.
        GLint largest[2] = {};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], std::min(width, largest[0]));
        EXPECT_EQ(viewport[3], std::min(height, largest[1]));
        // The minimised row has width 0 and so no aspect to compare.
        if (width > 0) {
            Matrix4 projection = ReadMatrix(GL_PROJECTION_MATRIX);
            double aspect = double(width) / height;
            // In a perspective matrix m[5] is the vertical scale and m[0] the same scale divided
            // by the aspect, so their quotient gives the aspect back: 640 x 480 yields 1.3333. The
            // size before clamping is used, since the viewport limit does not enter the
            // projection. The tolerance is relative because the rows run from about 0.016 (1024 /
            // 65535) to about 54.6 (32768 / 600).
            EXPECT_NEAR(projection.m[5] / projection.m[0], aspect, aspect * 1e-5);
        }
    }
}

// WNDCLASSEXA as the documentation lays it out: 48 bytes with 32-bit pointers and handles, 80
// with 64-bit ones.
constexpr UINT ClassRecordSize = sizeof(void*) == 8 ? 80 : 48;

TEST_F(RenderWindowTest, ClassRecordHasThePlatformsSizeAndTheProgramsProcedure)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    ASSERT_EQ(Spy.windowClasses.size(), 1u);
    WNDCLASSEXA record = Spy.windowClasses[0];

    EXPECT_EQ(record.cbSize, ClassRecordSize);
    // CS_OWNDC gives the window one device context for its whole life, which the rendering context
    // stays bound to. The other two ask for a full repaint when the width or height changes.
    EXPECT_EQ(record.style, UINT(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(record.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_EQ(record.hInstance, GetModuleHandleA(nullptr));
    // The predefined icons and cursors are shared, so loading one again returns the same handle
    // and the handles can be compared directly.
    EXPECT_EQ(record.hIcon, LoadIconA(nullptr, IDI_WINLOGO));
    EXPECT_EQ(record.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    // Without a background brush the system does not erase the client area before a paint, which
    // leaves its contents to OpenGL.
    EXPECT_EQ(record.hbrBackground, nullptr);
    EXPECT_EQ(record.lpszMenuName, nullptr);
    EXPECT_EQ(record.hIconSm, nullptr);
    EXPECT_STREQ(record.lpszClassName, Expected::RenderWindowClass);
}

// The first opening fills the template and later ones pass it on unchanged. The second opening
// asks for 16 bits, yet both requests must carry the 24 of the first. If the template were filled
// afresh each time, the second comparison would fail.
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
    // The flags are 0x4 + 0x20 + 0x1 = 0x25. The mask lets the platform set further flags, and the
    // depth may exceed the 16 bits asked for.
    EXPECT_EQ(chosen.dwFlags & 0x25u, 0x25u);
    EXPECT_GE(chosen.cDepthBits, DepthBits);
}

// Kept at namespace scope because the function that takes the place of glDeleteLists must be a
// plain function pointer and cannot capture anything.
HGLRC contextAtListDeletion;
void(APIENTRY* RealDeleteLists)(GLuint, GLsizei);

// Notes which context is current at the moment of the deletion and passes the call on, so the
// lists are still deleted. Lists deleted after the context had been released would leave null
// here.
void APIENTRY RecordingDeleteLists(GLuint first, GLsizei count)
{
    contextAtListDeletion = wglGetCurrentContext();
    RealDeleteLists(first, count);
}

// A teardown step that the platform refuses: its box follows the call, and the teardown goes on.
struct RefusedStep
{
    int PlatformSpyState::*fail;
    const char* call;
    const char* text;
};
const RefusedStep ReleaseCurrentRefused = {&PlatformSpyState::failReleaseCurrent,
                                           "wglMakeCurrent(null)", ReleaseCurrentFailed};
const RefusedStep DeleteContextRefused = {&PlatformSpyState::failDeleteContext, "wglDeleteContext",
                                          DeleteContextFailed};
const RefusedStep ReleaseDCRefused = {&PlatformSpyState::failReleaseDC, "ReleaseDC",
                                      ReleaseDCFailed};
const RefusedStep DestroyWindowRefused = {&PlatformSpyState::failDestroyWindow, "DestroyWindow",
                                          DestroyWindowFailed};
const RefusedStep UnregisterRefused = {&PlatformSpyState::failUnregisterClass, "UnregisterClassA",
                                       UnregisterFailed};

// The teardown of a whole window releases every handle, the font lists while their context is
// still current; in full screen it restores the display mode as soon as the cursor shows again.
// Every refused step shows its box at once and the rest still runs.
TEST_F(RenderWindowTest, TeardownReleasesEverythingAndReportsEachRefusedStep)
{
    const std::vector<RefusedStep> everyStep = {ReleaseCurrentRefused, DeleteContextRefused,
                                                ReleaseDCRefused, DestroyWindowRefused,
                                                UnregisterRefused};
    struct Row
    {
        const char* how;
        unsigned char fullscreen;
        std::vector<RefusedStep> refused;
    };
    const Row rows[] = {
        {"windowed", 0, {}},
        {"full screen", 1, {}},
        {"releasing the current context refused", 0, {ReleaseCurrentRefused}},
        {"deleting the context refused", 0, {DeleteContextRefused}},
        {"releasing the device context refused", 0, {ReleaseDCRefused}},
        {"destroying the window refused", 0, {DestroyWindowRefused}},
        {"unregistering the class refused", 0, {UnregisterRefused}},
        {"every step refused", 0, everyStep},
        {"every step refused in full screen", 1, everyStep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        ASSERT_EQ(
            OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, row.fullscreen),
            1);
        ASSERT_EQ(Fullscreen, row.fullscreen);
        // The teardown clears the program's handles, so copies are taken now for the checks
        // afterwards.
        HWND window = MainWindow;
        HGLRC context = RenderContext;
        // Yields the function that was in place, which the recorder calls on to. Patching has to
        // come before the teardown, and a null result would make the recorder crash, hence the
        // assertion.
        RealDeleteLists = PatchImportAs("opengl32.dll", "glDeleteLists", &RecordingDeleteLists);
        ASSERT_NE(RealDeleteLists, nullptr);
        contextAtListDeletion = nullptr;
        // Drops the calls of the opening, so that the list holds the teardown alone.
        Spy.calls.clear();
        for (const RefusedStep& step : row.refused)
            Spy.*step.fail = 1;

        CloseRenderWindow();
        // Undone before any assertion can leave the test, so that no later row or test runs
        // through the recorder.
        PatchImport("opengl32.dll", "glDeleteLists", reinterpret_cast<void*>(RealDeleteLists));

        std::vector<std::string> calls;
        std::vector<std::string> texts;
        // Builds the expected record from the complete teardown: the display mode is restored
        // right after the first call, and the box of a refused step stands right after that step.
        // With ReleaseDC refused, for example, its box comes between ReleaseDC and DestroyWindow.
        // The order of the row's own list does not matter.
        for (const std::string& call : FullTeardown) {
            calls.push_back(call);
            if (row.fullscreen && call == FullTeardown.front())
                calls.push_back("RestoreDisplayMode");
            for (const RefusedStep& step : row.refused) {
                if (call == step.call) {
                    calls.push_back(BoxCall(step.text));
                    texts.push_back(step.text);
                }
            }
        }
        EXPECT_EQ(Spy.calls, calls);
        ASSERT_EQ(BoxTexts(), texts);
        for (std::size_t box = 0; box < texts.size(); ++box)
            ExpectBox(Spy.boxes[box], texts[box], SetupCaption, TeardownBoxType);
        EXPECT_EQ(contextAtListDeletion, context);
        // The handles are cleared even when their release was refused, so a second teardown would
        // not try them again.
        EXPECT_EQ(MainWindow, nullptr);
        EXPECT_EQ(DeviceContext, nullptr);
        EXPECT_EQ(RenderContext, nullptr);
        // This holds for the refused rows too: the window has to be gone even where its
        // destruction was reported as failed.
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_FALSE(ClassRegistered());
    }
}

TEST_F(RenderWindowTest, TeardownWithNothingHeldOnlyShowsTheCursorAndUnregisters)
{
    // Fullscreen starts at 1, which would bring the restoring of the display mode into the
    // teardown. Null handles are passed over without a call, so just the two unconditional steps
    // remain.
    Fullscreen = 0;
    CloseRenderWindow();
    // No class is registered, so the platform really refuses the unregistration.
    const std::vector<std::string> expected = {"ShowCursor(TRUE)", "UnregisterClassA",
                                               BoxCall(UnregisterFailed)};
    EXPECT_EQ(Spy.calls, expected);
}

} // namespace
