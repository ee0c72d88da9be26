// Run on an X server of exactly 800x600x16, the only screen on which Wine grants the
// program's display-mode switch.
#include "app/render_window.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/window_proc.h"
#include "render/scene.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"

namespace {

// The program restored the display mode once, by the call that restores the mode kept in
// the registry (no record, no flags), and the platform granted it. Wine on a loaded machine
// now and then answers that call with DISP_CHANGE_FAILED: then the same call, made here past
// the spy, must be granted, or the failure is the platform's for good.
void ExpectOneGrantedRestore()
{
    ASSERT_EQ(Spy.displayRestoreFlags, std::vector<DWORD>{0});
    ASSERT_EQ(Spy.displayRestoreResults.size(), 1u);
    if (Spy.displayRestoreResults[0] != DISP_CHANGE_FAILED) {
        EXPECT_EQ(Spy.displayRestoreResults[0], DISP_CHANGE_SUCCESSFUL);
        return;
    }
    EXPECT_EQ(RealDisplaySettingsChange(nullptr, 0), DISP_CHANGE_SUCCESSFUL)
        << "the platform failed the program's restore and fails it again";
}

class FullscreenTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Spy.fakeDisplayChange = false;
        // Wine grants the switch on no other screen: on another one every test here would
        // fail for a reason of the run's, not of the program's.
        HDC screen = GetDC(nullptr);
        int bits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        ASSERT_TRUE(GetSystemMetrics(SM_CXSCREEN) == WindowWidth &&
                    GetSystemMetrics(SM_CYSCREEN) == WindowHeight && bits == WindowBits)
            << "the tests need a screen of " << WindowWidth << " x " << WindowHeight << " x "
            << WindowBits << ", not " << GetSystemMetrics(SM_CXSCREEN) << " x "
            << GetSystemMetrics(SM_CYSCREEN) << " x " << bits;
    }
};

void ExpectCurrentMode(DWORD width, DWORD height, DWORD bits)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, width);
    EXPECT_EQ(mode.dmPelsHeight, height);
    EXPECT_EQ(mode.dmBitsPerPel, bits);
}

void ExpectCoversTheScreen(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(frame.bottom, GetSystemMetrics(SM_CYSCREEN));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, WindowWidth);
    EXPECT_EQ(client.bottom, WindowHeight);
}

TEST_F(FullscreenTest, SwitchWithThe148ByteRecordIsGranted)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);

    ASSERT_EQ(Spy.displayModeSizes.size(), 1u);
    EXPECT_EQ(Spy.displayModeSizes[0], DisplayModeRecordSize);
    EXPECT_EQ(Spy.displayChangeResults, std::vector<LONG>{DISP_CHANGE_SUCCESSFUL});
    EXPECT_TRUE(Spy.boxes.empty());
    EXPECT_EQ(Fullscreen, 1);
    ExpectCurrentMode(WindowWidth, WindowHeight, WindowBits);

    LONG_PTR style = GetWindowLongPtrA(MainWindow, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
    EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_NE(GetWindowLongPtrA(MainWindow, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    ExpectCoversTheScreen(MainWindow);

    // The projection uses the requested size.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], WindowWidth);
    EXPECT_EQ(viewport[3], WindowHeight);

    Spy.calls.clear();
    CloseRenderWindow();
    ExpectOneGrantedRestore();
    EXPECT_EQ(Spy.IndexOf("RestoreDisplayMode"), 1); // after the cursor, before the context
    EXPECT_TRUE(Spy.boxes.empty());
}

// On a 16-bit screen a channel survives the trip to the screen to within about 8.
bool Near(const unsigned char* pixel, COLORREF colour)
{
    return std::abs(pixel[0] - int(GetRValue(colour))) <= 8 &&
           std::abs(pixel[1] - int(GetGValue(colour))) <= 8 &&
           std::abs(pixel[2] - int(GetBValue(colour))) <= 8;
}

TEST_F(FullscreenTest, SwappedFrameCoversTheScreen)
{
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 1), 1);
    RenderFrame();
    static unsigned char drawn[WindowHeight][WindowWidth][3];
    glReadPixels(0, 0, WindowWidth, WindowHeight, GL_RGB, GL_UNSIGNED_BYTE, drawn);
    SwapBuffers(DeviceContext);
    glFinish();

    // Mid height crosses both cubes (x = -2 and 2 at distance 7 under a 45 degree, 4:3
    // view: about x = 193 and 607) with background between and beside them.
    const unsigned char* leftCube = drawn[WindowHeight / 2][193];
    const unsigned char* rightCube = drawn[WindowHeight / 2][607];
    EXPECT_GT(leftCube[0] + leftCube[1] + leftCube[2], 60);
    EXPECT_GT(rightCube[0] + rightCube[1] + rightCube[2], 60);
    const unsigned char* between = drawn[WindowHeight / 2][WindowWidth / 2];
    EXPECT_EQ(between[0] + between[1] + between[2], 0);

    // The screen shows that frame from its top-left corner on (OpenGL rows count upwards).
    HDC screen = GetDC(nullptr);
    int mismatches = 0;
    for (int y = 0; y < WindowHeight; y += 25) {
        for (int x = 0; x < WindowWidth; x += 25) {
            COLORREF shown = GetPixel(screen, x, WindowHeight - 1 - y);
            if (!Near(drawn[y][x], shown) && ++mismatches <= 5)
                ADD_FAILURE() << "screen (" << x << ", " << WindowHeight - 1 - y << ") shows "
                              << std::hex << shown;
        }
    }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(FullscreenTest, WinMainYesGoesFullScreenAndF1ToAWindow)
{
    Spy.boxAnswers = {IDYES};
    struct Seen
    {
        LONG_PTR style;
        RECT frame;
        RECT client;
        GLint viewport[4];
    };
    std::vector<Seen> seen;
    Spy.onFrame = [&](int frame) {
        Seen now = {GetWindowLongPtrA(MainWindow, GWL_STYLE), {}, {}, {}};
        GetWindowRect(MainWindow, &now.frame);
        GetClientRect(MainWindow, &now.client);
        glGetIntegerv(GL_VIEWPORT, now.viewport);
        seen.push_back(now);
        if (frame == 1)
            KeyStateTable[KeySlotSwitchMode] = 1;
        if (frame >= 2)
            KeyStateTable[KeySlotEscape] = 1;
    };
    char commandLine[] = "";
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL), 0);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].style & (WS_POPUP | WS_CAPTION), WS_POPUP);
    EXPECT_EQ(seen[0].frame.right, WindowWidth);
    EXPECT_EQ(seen[0].frame.bottom, WindowHeight);
    EXPECT_EQ(seen[1].style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(seen[1].frame.left, 0);
    EXPECT_EQ(seen[1].frame.top, 0);
    // A framed window does not fit on this screen, and the platform shrinks it: the
    // projection follows the client area it really got, not the 800 x 600 asked for.
    EXPECT_LT(seen[1].client.bottom, WindowHeight);
    EXPECT_EQ(seen[1].viewport[2], seen[1].client.right);
    EXPECT_EQ(seen[1].viewport[3], seen[1].client.bottom);
    EXPECT_EQ(Spy.displayChangeResults, std::vector<LONG>{DISP_CHANGE_SUCCESSFUL});
    // Restored once, at the switch into the window; the last teardown is windowed.
    ExpectOneGrantedRestore();
    EXPECT_EQ(Spy.boxes.size(), 1u);
}

} // namespace
