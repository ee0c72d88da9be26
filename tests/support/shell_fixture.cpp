/*
 * Brackets each shell test with a state reset and the platform spy, releasing leftovers before the
 * spy is removed.
 */
#include "tests/support/shell_fixture.h"

#include <windows.h>

#include "app/render_window.h"
#include "state/screen_geometry.h"
#include "tests/support/platform_spy.h"

void ShellTest::SetUp()
{
    ResetShellState();
    InstallPlatformSpy();
}

void ShellTest::TearDown()
{
    ReleaseShellLeftovers();
    RemovePlatformSpy();
}

void ShellTest::StartRow()
{
    ReleaseShellLeftovers();
    ResetShellState();
    // Replaces only the spy's state; the spy SetUp installed stays in place between rows.
    Spy = PlatformSpyState();
}

void GlWindowTest::SetUp()
{
    ShellTest::SetUp();
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    // The message is evaluated only on failure, so an empty list is never indexed.
    ASSERT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
    ASSERT_EQ(wglGetCurrentContext(), RenderContext);
}
