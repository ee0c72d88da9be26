#include "motion/camera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/window_proc.h"
#include "render/scene.h"
#include "state/frame_rate.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/platform_spy.h"
#include "tests/support/window_messages.h"

namespace {

class CameraTest : public GlWindowTest
{};

// The glue around the camera's arithmetic, whose cases are the native MoveCamera table: the
// offset from the centre turns with its sign (right and down are positive), the held keys
// and the last frame's rate reach the move, the cursor goes back to the centre, and the view
// is loaded afresh from the new camera.
TEST_F(CameraTest, CursorOffsetTurnsTheViewAndTheCursorGoesBackToTheCentre)
{
    struct Row
    {
        const char* name;
        CameraRecord start; // pitch, yaw, x, y, z
        int held;           // a key slot, or 0
        int cursorX, cursorY;
        float frameRate;
        CameraRecord expected;
    };
    // From pitch 20 and yaw 30 at step 0.5 (Up at 50 frames per second), x grows by
    // sin 30 cos 20 / 2, y falls by sin 20 / 2 and z by cos 30 cos 20 / 2; then the mouse turns.
    const Row rows[] = {
        {"still", {0, 0, 0, 0, 7}, 0, CursorCentreX, CursorCentreY, 60, {0, 0, 0, 0, 7}},
        {"mouse right and up",
         {0, 0, 0, 0, 7},
         0,
         CursorCentreX + 30,
         CursorCentreY - 20,
         60,
         {-2, 3, 0, 0, 7}},
        {"flight then turn",
         {20, 30, 1, 2, 3},
         KeySlotUp,
         CursorCentreX - 5,
         CursorCentreY + 10,
         50,
         {21, 29.5f, 1.23492312f, 1.82898998f, 2.59310126f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(KeyStateTable, 0, sizeof KeyStateTable);
        if (row.held)
            KeyStateTable[row.held] = 1;
        CameraState = row.start;
        FrameRate = row.frameRate;
        ASSERT_TRUE(SetCursorPos(row.cursorX, row.cursorY));
        // A matrix left on the modelview must not leak into the view.
        glTranslatef(5.0f, 6.0f, 7.0f);

        UpdateCamera();

        POINT cursor = {};
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, CursorCentreX);
        EXPECT_EQ(cursor.y, CursorCentreY);
        EXPECT_EQ(CursorPoint.x, row.cursorX);
        EXPECT_EQ(CursorPoint.y, row.cursorY);

        EXPECT_FLOAT_EQ(CameraState.Pitch, row.expected.Pitch);
        EXPECT_FLOAT_EQ(CameraState.Yaw, row.expected.Yaw);
        EXPECT_NEAR(CameraState.PositionX, row.expected.PositionX, 1e-6);
        EXPECT_NEAR(CameraState.PositionY, row.expected.PositionY, 1e-6);
        EXPECT_NEAR(CameraState.PositionZ, row.expected.PositionZ, 1e-6);
        EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), ViewMatrix(row.expected), 2e-6));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

// R resets once per key-down message handled before a frame, also when its key-up came too
// (a tap on a slow machine), and a held R does not reset again until the next key-down.
TEST_F(CameraTest, EachKeyDownOfRResetsOnce)
{
    struct Row
    {
        const char* how;
        std::vector<std::vector<KeyMessage>> beforeFrame; // handled before each frame
        std::vector<bool> resets;
    };
    const Row rows[] = {
        {"tapped", {{KeyPress, KeyRelease}, {}}, {true, false}},
        {"held over frames", {{KeyPress}, {}, {KeyRelease}, {}}, {true, false, false, false}},
        {"auto-repeat while held",
         {{KeyPress}, {KeyRepeat}, {}, {KeyRepeat, KeyRelease}, {}},
         {true, true, false, true, false}},
        {"tapped twice before one frame",
         {{KeyPress, KeyRelease, KeyPress, KeyRelease}, {}},
         {true, false}},
        {"a key-up alone", {{KeyRelease}}, {false}},
    };
    const CameraRecord moved = {10, 20, 1, 2, 3};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        FrameRate = 60.0f;
        ASSERT_TRUE(SetCursorPos(CursorCentreX, CursorCentreY));
        for (size_t frame = 0; frame < row.beforeFrame.size(); ++frame) {
            SCOPED_TRACE(frame);
            PostKeyMessages(KeySlotReset, row.beforeFrame[frame]);
            DispatchWaitingMessages();
            CameraState = moved;
            UpdateCamera();
            const CameraRecord& expected = row.resets[frame] ? CameraStart : moved;
            EXPECT_EQ(CameraState.Pitch, expected.Pitch);
            EXPECT_EQ(CameraState.Yaw, expected.Yaw);
            EXPECT_EQ(CameraState.PositionZ, expected.PositionZ);
            EXPECT_EQ(KeyStateTable[KeySlotReset], 0);
        }
    }
}

// Two frames of mouse movement add up; the second starts from the re-centred cursor.
TEST_F(CameraTest, EachFrameTurnsOnlyByTheMovementSinceTheLast)
{
    CameraState = CameraStart;
    FrameRate = 60.0f;
    ASSERT_TRUE(SetCursorPos(CursorCentreX + 50, CursorCentreY));
    UpdateCamera();
    UpdateCamera(); // the cursor has not moved since
    EXPECT_FLOAT_EQ(CameraState.Yaw, 5.0f);
    ASSERT_TRUE(SetCursorPos(CursorCentreX, CursorCentreY + 20));
    UpdateCamera();
    EXPECT_FLOAT_EQ(CameraState.Yaw, 5.0f);
    EXPECT_FLOAT_EQ(CameraState.Pitch, 2.0f);
    EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), ViewMatrix({2, 5, 0, 0, 7}), 2e-6));
}

// A frame whose cursor read fails turns nothing, however many such frames follow; the
// movement made meanwhile is not lost: the cursor stays where the user put it, and the
// next good read turns by all of it.
TEST_F(CameraTest, AFailedCursorReadTurnsNothing)
{
    CameraState = CameraStart;
    FrameRate = 60.0f;
    ASSERT_TRUE(SetCursorPos(CursorCentreX + 50, CursorCentreY + 20));
    UpdateCamera();
    ASSERT_FLOAT_EQ(CameraState.Yaw, 5.0f);
    ASSERT_FLOAT_EQ(CameraState.Pitch, 2.0f);

    ASSERT_TRUE(SetCursorPos(CursorCentreX + 20, CursorCentreY));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Spy.failGetCursorPos = 1;
        UpdateCamera();
        EXPECT_EQ(Spy.failGetCursorPos, 0); // the camera did read
        EXPECT_FLOAT_EQ(CameraState.Yaw, 5.0f);
        EXPECT_FLOAT_EQ(CameraState.Pitch, 2.0f);
        EXPECT_TRUE(
            MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), ViewMatrix({2, 5, 0, 0, 7}), 2e-6));
        POINT cursor = {};
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, CursorCentreX + 20);
        EXPECT_EQ(cursor.y, CursorCentreY);
    }

    UpdateCamera();
    EXPECT_FLOAT_EQ(CameraState.Yaw, 7.0f);
    EXPECT_FLOAT_EQ(CameraState.Pitch, 2.0f);
}

// The cursor is read every frame but put back only when the read found it away from the
// centre, on either axis: re-centring a cursor that stands there changes nothing.
TEST_F(CameraTest, OnlyAMovedCursorIsPutBack)
{
    struct Row
    {
        const char* name;
        int cursorX, cursorY;
        bool moved;
    };
    const Row rows[] = {
        {"at the centre", CursorCentreX, CursorCentreY, false},
        {"one pixel right", CursorCentreX + 1, CursorCentreY, true},
        {"one pixel up", CursorCentreX, CursorCentreY - 1, true},
        {"far off on both axes", 10, 590, true},
    };
    constexpr int Frames = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CameraState = CameraStart;
        FrameRate = 60.0f;
        ASSERT_TRUE(SetCursorPos(row.cursorX, row.cursorY));
        Spy.calls.clear();
        Spy.cursorPlaces.clear();
        Spy.cursorReads = 0;

        UpdateCamera();
        if (row.moved) {
            // Placed where it was read first, which brings Wine's record of the cursor up to
            // date, so that the put-back at the centre is never skipped as a move to nowhere.
            ASSERT_EQ(Spy.cursorPlaces.size(), 2u);
            EXPECT_EQ(Spy.cursorPlaces[0].x, row.cursorX);
            EXPECT_EQ(Spy.cursorPlaces[0].y, row.cursorY);
            EXPECT_EQ(Spy.cursorPlaces.back().x, CursorCentreX);
            EXPECT_EQ(Spy.cursorPlaces.back().y, CursorCentreY);
        } else {
            EXPECT_TRUE(Spy.cursorPlaces.empty());
        }
        size_t placed = Spy.cursorPlaces.size();
        POINT cursor = {};
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, CursorCentreX);
        EXPECT_EQ(cursor.y, CursorCentreY);

        // The cursor now stands at the centre: later frames read it and leave it there.
        for (int frame = 1; frame < Frames; ++frame)
            UpdateCamera();
        EXPECT_EQ(Spy.cursorReads, Frames + 1); // the test's own read above included
        EXPECT_EQ(Spy.cursorPlaces.size(), placed);
        EXPECT_EQ(Spy.Count("SetCursorPos"), static_cast<int>(placed));
        EXPECT_FLOAT_EQ(CameraState.Yaw, (row.cursorX - CursorCentreX) * 0.1f);
        EXPECT_FLOAT_EQ(CameraState.Pitch, (row.cursorY - CursorCentreY) * 0.1f);
    }
}

} // namespace
