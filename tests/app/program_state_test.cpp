/*
 * Dirties the program's global variables by hand, calls ResetProgramState once and compares each
 * with a literal start value. The literals are written out here rather than read from the program,
 * so a start value changed in one place shows up as a failure. A new program-wide variable needs a
 * line in both halves of the test, before the reset and after it.
 */
#include "tests/support/program_state.h"

#include <cstring>

#include <gtest/gtest.h>

#include <windows.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "app/window_proc.h"
#include "motion/camera.h"
#include "motion/frame_timer.h"
#include "render/font.h"
#include "render/scene.h"
#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"
#include "tests/support/shell_fixture.h"

namespace {

class ProgramStateTest : public ShellTest
{};

// Every program-wide variable is moved away from its start value, as a test might leave it;
// one reset must bring each back, or the next test would see this one's leftovers.
TEST_F(ProgramStateTest, ResetPutsEveryProgramWideVariableBackToItsStartValue)
{
    std::memset(KeyStateTable, 1, sizeof KeyStateTable);
    std::memset(KeyPressLatch, 1, sizeof KeyPressLatch);
    // These two flags start at 1, so 0 is the value that counts as moved.
    WindowActive = 0;
    Fullscreen = 0;
    PixelFormatTemplate.cColorBits = 24;
    PixelFormatTemplate.cDepthBits = 16;
    InstanceHandle = GetModuleHandleA(nullptr);
    FrameTimer = {1000000, 1e-6f, 77, 1, 123456};
    CameraState = {10.0f, 20.0f, 1.0f, 2.0f, 3.0f};
    CursorPoint = {410, 290};
    SpinAngles[0] = SpinAngles[1] = SpinAngles[2] = 5.0f;
    FrameRate = 60.0f;
    TextureTable[FontTextureSlot] = 7;
    TextureTable[CubeTextureSlot] = 8;
    FontListBase = 9;
    std::strcpy(FrameRateText, "60.");

    ResetProgramState();

    // The assertion ends the test at the first slot left set, instead of reporting up to 256 of
    // them twice over.
    for (int slot = 0; slot < KeyStateTableSize; ++slot) {
        ASSERT_EQ(KeyStateTable[slot], 0) << "slot " << slot;
        ASSERT_EQ(KeyPressLatch[slot], 0) << "slot " << slot;
    }
    EXPECT_EQ(WindowActive, 1);
    EXPECT_EQ(Fullscreen, 1);
    // Nothing above touches nSize, so this catches a reset that merely zeroes the whole template.
    EXPECT_EQ(PixelFormatTemplate.nSize, 40);
    EXPECT_EQ(PixelFormatTemplate.cColorBits, 0);
    EXPECT_EQ(PixelFormatTemplate.cDepthBits, 0);
    EXPECT_EQ(InstanceHandle, nullptr);
    EXPECT_EQ(FrameTimer.TicksPerSecond, 0);
    EXPECT_EQ(FrameTimer.SecondsPerTick, 0.0f);
    EXPECT_EQ(FrameTimer.MillisecondStart, 0u);
    EXPECT_EQ(FrameTimer.CounterInUse, 0);
    EXPECT_EQ(FrameTimer.CounterStart, 0);
    EXPECT_EQ(CameraState.Pitch, 0.0f);
    EXPECT_EQ(CameraState.Yaw, 0.0f);
    EXPECT_EQ(CameraState.PositionX, 0.0f);
    EXPECT_EQ(CameraState.PositionY, 0.0f);
    // The camera starts 7 units out, so clearing the whole record to zero would not be enough.
    EXPECT_EQ(CameraState.PositionZ, 7.0f);
    EXPECT_EQ(CursorPoint.x, 0);
    EXPECT_EQ(CursorPoint.y, 0);
    for (float angle : SpinAngles)
        EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(FrameRate, 0.0f);
    for (uint32_t name : TextureTable)
        EXPECT_EQ(name, 0u);
    EXPECT_EQ(FontListBase, 0u);
    for (char c : FrameRateText)
        EXPECT_EQ(c, 0);
}

} // namespace
