#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "app/render_window.h"
#include "app/window_proc.h"
#include "state/key_state.h"
#include "tests/support/expect_box.h"
#include "tests/support/expected_texts.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/window_messages.h"

namespace {

constexpr int KeyW = 'W'; // virtual-key codes of letters are their capitals

using namespace Expected;

// Needed where a creation style is compared whole rather than through a mask, as in the test with
// Esc and F1 in one pass.
constexpr DWORD Clipping = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// A loop that should have ended long before: past this many frames and this long, it is
// ended with Esc and fails. The time lets real input arrive however fast frames are drawn.
constexpr int LoopCap = 300;
constexpr DWORD LoopGuardMilliseconds = 20000;

// Blocks until the loop ends, so whatever should happen during the run must be hooked up
// beforehand. The command line is a writable array because WinMain takes a non-const char pointer.
int RunWinMain()
{
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}

// Reads the live window, so it is meaningful only from a hook, while MainWindow exists. The cast
// drops the pointer-sized result to the width of the WS_ masks.
DWORD WindowStyle()
{
    return static_cast<DWORD>(GetWindowLongPtrA(MainWindow, GWL_STYLE));
}

// Every test's frame loop is guarded: one that runs past LoopCap frames or swaps and past
// LoopGuardMilliseconds is ended.
class WinMainTest : public ShellTest
{
protected:
    // The guard goes in after the base set-up, so its hooks are the ones in place when the test
    // body begins.
    void SetUp() override
    {
        ShellTest::SetUp();
        GuardLoop();
    }

    // Gives each table row its own time allowance and a clear GuardFired. It also replaces the
    // previous row's hooks, which may hold references to locals of a loop pass that is over.
    void StartRow()
    {
        ShellTest::StartRow();
        GuardLoop();
    }

    // Runs step at the start of every frame drawn.
    static void OnFrame(std::function<void(int)> step)
    {
        // The step is captured by value because the hook outlives this call. Setting a hook
        // replaces the one before it, so a test has one step per kind. Once the guard has ended
        // the loop the step is skipped and cannot interfere with the ending.
        Spy.onFrame = [step](int frame) {
            if (!EndedByGuard(frame))
                step(frame);
        };
    }
    // Swaps need their own guard: a minimised window swaps without drawing, so the frame hook
    // would not run and could not stop an endless loop.
    static void OnSwap(std::function<void(int)> step)
    {
        Spy.onSwap = [step](int swap) {
            if (!EndedByGuard(swap))
                step(swap);
        };
    }
    // Installs both hooks with empty steps, so a test that sets only one of them, or neither,
    // still has both counts watched.
    static void GuardLoop()
    {
        GuardStart = GetTickCount();
        GuardFired = false;
        OnFrame([](int) {});
        OnSwap([](int) {});
    }
    // Both limits must be passed: frame 301 after 5000 ms goes on, frame 301 after 20000 ms is
    // ended, and frame 300 goes on however late it is.
    static bool EndedByGuard(int count)
    {
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        if (count <= LoopCap || GetTickCount() - GuardStart < LoopGuardMilliseconds)
            return false;
        // The loop may call in again before it stops, so the failure is reported once while Esc is
        // set every time.
        if (!GuardFired)
            ADD_FAILURE() << "the frame loop did not end";
        GuardFired = true;
        // Written straight into the table, so ending the loop does not depend on messages being
        // handled.
        KeyStateTable[KeySlotEscape] = 1;
        return true;
    }

    // Static because the hooks stored in Spy reach them without a fixture object.
    static DWORD GuardStart;
    static bool GuardFired;
};
DWORD WinMainTest::GuardStart = 0;
bool WinMainTest::GuardFired = false;

// The size test comes first, since a tail longer than the calls would put the start iterator
// before the beginning. With 10 calls and a tail of 4, indices 6 to 9 are compared; an empty tail
// matches.
bool EndsWith(const std::vector<std::string>& calls, const std::vector<std::string>& tail)
{
    return calls.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), calls.end() - static_cast<long>(tail.size()));
}

TEST_F(WinMainTest, StartQuestionChoosesTheMode)
{
    struct Row
    {
        int answer;
        unsigned char fullscreen;
    };
    // Only No leaves full screen; Escape on the box (IDCANCEL) is not a No.
    const Row rows[] = {{IDYES, 1}, {IDNO, 0}, {IDCANCEL, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        StartRow();
        Spy.boxAnswers = {row.answer};
        // Starts at neither 0 nor 1, so the mode check fails if no frame was ever drawn.
        unsigned char modeSeen = 2;
        DWORD styleSeen = 0;
        OnFrame([&](int) {
            modeSeen = Fullscreen;
            styleSeen = WindowStyle();
            KeyStateTable[KeySlotEscape] = 1;
        });
        EXPECT_EQ(RunWinMain(), 0);

        // An assertion that leaves the test, because the lines below index into the box list.
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], StartQuestion, StartCaption, StartBoxType, nullptr, BoxApi::Ansi);
        // The question must be the very first call, ahead of class registration, since its answer
        // decides what kind of window is opened.
        EXPECT_EQ(Spy.calls[0], AnsiBoxCall(StartQuestion));
        EXPECT_EQ(Spy.calls[1], "RegisterClassExA");

        EXPECT_EQ(modeSeen, row.fullscreen);
        // The mode doubles as the expected count: one display change for full screen, none for a
        // window.
        EXPECT_EQ(Spy.Count("ChangeDisplaySettingsA"), row.fullscreen);
        // The popup mask includes WS_CAPTION so that a window with both bits fails; the overlapped
        // check requires every bit of that style.
        if (row.fullscreen)
            EXPECT_EQ(styleSeen & (WS_POPUP | WS_CAPTION), DWORD(WS_POPUP));
        else
            EXPECT_EQ(styleSeen & WS_OVERLAPPEDWINDOW, DWORD(WS_OVERLAPPEDWINDOW));
    }
}

// The same No answer as above, but given to a box that is really shown, which proves the text and
// type on screen and not just the arguments of a call.
TEST_F(WinMainTest, RealStartBoxAnsweredNoOpensAWindow)
{
    AnswerRealBoxes({IDNO});
    unsigned char modeSeen = 2;
    OnFrame([&](int) {
        modeSeen = Fullscreen;
        KeyStateTable[KeySlotEscape] = 1;
    });
    EXPECT_EQ(RunWinMain(), 0);

    ASSERT_EQ(ShownBoxes.size(), 1u);
    ExpectShownBox(ShownBoxes[0], StartQuestion, StartCaption, StartBoxType);
    EXPECT_FALSE(ShownBoxes[0].programWindowAlive);
    EXPECT_EQ(modeSeen, 0);
    EXPECT_EQ(Spy.Count("ChangeDisplaySettingsA"), 0);
}

// Key messages posted while a frame is drawn are all handled before the next one: a tap's
// key-down and key-up both come before the loop looks at the keys again. The frame that
// finds Esc is drawn but never shown: the loop ends without swapping it.
TEST_F(WinMainTest, EscPressedBetweenFramesEndsAfterTheNextFrame)
{
    struct Row
    {
        const char* how;
        std::vector<KeyMessage> messages;
    };
    const Row rows[] = {
        {"tapped", {KeyPress, KeyRelease}},
        {"held", {KeyPress}},
        {"held with auto-repeat, then let go", {KeyPress, KeyRepeat, KeyRepeat, KeyRelease}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.boxAnswers = {IDNO};
        OnFrame([&](int frame) {
            if (frame == 2)
                PostKeyMessages(KeySlotEscape, row.messages);
        });
        EXPECT_EQ(RunWinMain(), 0);

        EXPECT_EQ(Spy.framesDrawn, 3);
        EXPECT_EQ(Spy.swaps, 2);
        EXPECT_TRUE(EndsWith(Spy.calls, FullTeardown));
        EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
        EXPECT_EQ(MainWindow, nullptr);
    }
}

TEST_F(WinMainTest, QuitMessageEndsTheLoopWithItsCode)
{
    struct Row
    {
        const char* how;
        std::function<void()> request;
        int exitCode;
    };
    const Row rows[] = {
        {"close request", [] { PostMessageA(MainWindow, WM_CLOSE, 0, 0); }, 0},
        {"system close command", [] { PostMessageA(MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
        {"quit code 7", [] { PostQuitMessage(7); }, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.boxAnswers = {IDNO};
        OnFrame([&](int frame) {
            if (frame == 2)
                row.request();
        });
        // A quit message's own code becomes the return value; both ways of closing give 0.
        EXPECT_EQ(RunWinMain(), row.exitCode);
        // The message is taken before the next frame, and the loop ends on it at once.
        EXPECT_EQ(Spy.framesDrawn, 2);
        // Equal counts set this apart from Esc, which costs one more drawn frame that is not
        // swapped.
        EXPECT_EQ(Spy.swaps, 2);
        EXPECT_TRUE(EndsWith(Spy.calls, FullTeardown));
        EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
    }
}

TEST_F(WinMainTest, TypedAltF4EndsTheProgram)
{
    Spy.boxAnswers = {IDNO};
    OnFrame([](int frame) {
        if (frame == 2) {
            SendKey(VK_MENU, false);
            SendKey(VK_F4, false);
            SendKey(VK_F4, true);
            SendKey(VK_MENU, true);
        }
    });
    EXPECT_EQ(RunWinMain(), 0);
    // Real input arrives in its own time, so the number of frames is open; only the frame that
    // sent the keys and the one before it are certain.
    EXPECT_GE(Spy.framesDrawn, 2);
    EXPECT_EQ(KeyStateTable[VK_F4], 0); // a system key: never recorded
    EXPECT_TRUE(EndsWith(Spy.calls, FullTeardown));
    EXPECT_EQ(Spy.Count("DestroyWindow"), 1); // only the teardown's: the close left it
}

// A screen point over the window's close box, found by asking the window itself.
bool FindCloseBox(POINT* point)
{
    RECT frame;
    GetWindowRect(MainWindow, &frame);
    // Searches the top 40 rows, each from the right edge inwards over 79 columns, so the first hit
    // is at the box's upper right. The point is then moved 2 pixels left and down, away from the
    // border.
    for (LONG y = frame.top; y < frame.top + 40; ++y) {
        for (LONG x = frame.right - 1; x > frame.right - 80; --x) {
            if (SendMessageA(MainWindow, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                *point = {x - 2, y + 2};
                // The moved point is asked about again, so a box too small for the inset gives
                // false. The output has been written by then, so callers must go by the return
                // value.
                return SendMessageA(MainWindow, WM_NCHITTEST, 0, MAKELPARAM(point->x, point->y)) ==
                       HTCLOSE;
            }
        }
    }
    return false;
}

TEST_F(WinMainTest, ClickOnTheCloseBoxEndsTheProgram)
{
    Spy.boxAnswers = {IDNO};
    bool found = false;
    OnFrame([&](int frame) {
        if (frame != 2)
            return;
        POINT closeBox = {0, 0};
        found = FindCloseBox(&closeBox);
        // Without a target no click can end the loop, so Esc does, and the assertion after the run
        // reports the cause instead of the guard.
        if (!found) {
            KeyStateTable[KeySlotEscape] = 1;
            return;
        }
        // The cursor moves first because button events that carry no movement take effect where
        // the cursor already is.
        SetCursorPos(closeBox.x, closeBox.y);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        // Press and release go in one call, so no other input can come between them.
        SendInput(2, click, sizeof click[0]);
    });
    EXPECT_EQ(RunWinMain(), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(KeyStateTable[KeySlotLeftButton],
              0); // a click on the frame is not a button in the table
    EXPECT_TRUE(EndsWith(Spy.calls, FullTeardown));
    EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
    // An ending forced by the guard would also give code 0 and one teardown; this shows that the
    // click did it.
    EXPECT_FALSE(GuardFired);
}

// Minimised after the first swap: the loop goes on swapping without drawing until the window
// is restored, and a close request ends it either way.
TEST_F(WinMainTest, MinimisedWindowSwapsWithoutDrawing)
{
    struct Row
    {
        const char* how;
        int restoreAtSwap; // 0: never restored
        int closeAtSwap;   // 0: not while minimised
        int closeAtFrame;  // 0: not in a frame
        std::vector<int> framesAtSwap;
    };
    const Row rows[] = {
        {"restored at the fifth swap, closed in the next frame", 5, 0, 2, {1, 1, 1, 1, 1, 2}},
        {"closed while minimised", 0, 4, 0, {1, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.boxAnswers = {IDNO};
        std::vector<int> framesAtSwap;
        OnSwap([&](int swap) {
            framesAtSwap.push_back(Spy.framesDrawn);
            if (swap == 1)
                PostMessageA(MainWindow, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
            if (swap == row.restoreAtSwap)
                PostMessageA(MainWindow, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
            if (swap == row.closeAtSwap)
                PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        });
        OnFrame([&](int frame) {
            if (frame == row.closeAtFrame)
                PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(framesAtSwap, row.framesAtSwap);
        EXPECT_EQ(Spy.swaps, static_cast<int>(row.framesAtSwap.size()));
        EXPECT_EQ(Spy.framesDrawn, row.framesAtSwap.back());
        EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
    }
}

// One frame's view of the globals, copied at once because later switches overwrite them and
// destroy the window whose style is read.
struct LoopSnapshot
{
    HWND window;
    unsigned char fullscreen;
    uint8_t f1Slot;
    uint8_t heldSlot;
    DWORD style;
};

LoopSnapshot Snapshot()
{
    // Filled by position, so the order here must follow the members of LoopSnapshot.
    return {MainWindow, Fullscreen, KeyStateTable[KeySlotSwitchMode], KeyStateTable[KeyW],
            WindowStyle()};
}

TEST_F(WinMainTest, F1ReopensInTheOtherModeCarryingTheKeys)
{
    Spy.boxAnswers = {IDNO};
    std::vector<LoopSnapshot> seen;
    OnFrame([&](int frame) {
        // Taken before the slots are written, so what a frame sets can show only in the next
        // entry. Entry n belongs to frame n + 1.
        seen.push_back(Snapshot());
        if (frame == 2) {
            KeyStateTable[KeySlotSwitchMode] = 1;
            KeyStateTable[KeyW] = 1; // held across the switch
        }
        // Set again because the first switch cleared the slot; a slot that stayed set would switch
        // on every pass.
        if (frame == 3)
            KeyStateTable[KeySlotSwitchMode] = 1;
        if (frame == 6)
            KeyStateTable[KeySlotEscape] = 1;
    });
    EXPECT_EQ(RunWinMain(), 0);

    ASSERT_EQ(seen.size(), 6u);
    // Frames 1 and 2 in the first window, frame 3 in full screen, 4 to 6 in a window again:
    // one switch per F1, none while the slot stays clear.
    EXPECT_EQ(seen[1].window, seen[0].window);
    EXPECT_NE(seen[2].window, seen[1].window);
    EXPECT_NE(seen[3].window, seen[2].window);
    EXPECT_EQ(seen[5].window, seen[3].window);
    EXPECT_FALSE(IsWindow(seen[0].window));
    EXPECT_EQ(seen[1].fullscreen, 0);
    EXPECT_EQ(seen[2].fullscreen, 1);
    EXPECT_EQ(seen[2].style & (WS_POPUP | WS_CAPTION), DWORD(WS_POPUP));
    EXPECT_EQ(seen[3].fullscreen, 0);
    EXPECT_EQ(seen[3].style & WS_OVERLAPPEDWINDOW, DWORD(WS_OVERLAPPEDWINDOW));
    // The frames after the first switch must find F1 cleared and W still set, through both
    // reopenings.
    for (int frame = 2; frame < 6; ++frame) {
        EXPECT_EQ(seen[frame].f1Slot, 0) << "frame " << frame + 1;
        EXPECT_EQ(seen[frame].heldSlot, 1) << "frame " << frame + 1;
    }
    // One opening at the start plus one for each of the two switches, every one matched by a
    // teardown.
    EXPECT_EQ(Spy.Count("CreateWindowExA"), 3);
    EXPECT_EQ(Spy.Count("DestroyWindow"), 3);
    EXPECT_EQ(Spy.Count("wglCreateContext"), 3);
    EXPECT_EQ(Spy.Count("ChangeDisplaySettingsA"), 1);
    EXPECT_EQ(Spy.Count("RestoreDisplayMode"), 1); // leaving full screen
    // Hidden at every opening, shown at every teardown: hidden throughout, visible at the end.
    EXPECT_EQ(Spy.Count("ShowCursor(FALSE)"), 3);
    EXPECT_EQ(Spy.Count("ShowCursor(TRUE)"), 3);
    // The two frames that ask for a switch are still swapped; only frame 6, ended by Esc, is not.
    EXPECT_EQ(Spy.swaps, 5);
    // Each switch closes before it opens.
    std::vector<std::string> order;
    for (const std::string& call : Spy.calls)
        if (call == "CreateWindowExA" || call == "DestroyWindow")
            order.push_back(call);
    const std::vector<std::string> expectedOrder = {"CreateWindowExA", "DestroyWindow",
                                                    "CreateWindowExA", "DestroyWindow",
                                                    "CreateWindowExA", "DestroyWindow"};
    EXPECT_EQ(order, expectedOrder);
}

// One switch per key-down message that a pass finds, in the frame after it, whether the key
// is still held then or not. Messages are posted while a frame is drawn, to the window of that
// frame, and never in a frame whose pass will switch (they would go to a window that is gone).
TEST_F(WinMainTest, EachF1KeyDownBetweenFramesSwitchesOnce)
{
    struct Row
    {
        const char* how;
        std::map<int, std::vector<KeyMessage>> postedAtFrame;
        std::vector<int> firstFramesInANewWindow;
    };
    // A key-down posted in frame 2 is handled before frame 3, which is still drawn in the old
    // window; the switch follows, and frame 4 is the first in the new one. A repeat posted in
    // frame 4 leads to frame 6 in the same way. Holding without repeats sends no further key-down,
    // and two key-downs in one pass set the same slot, so both give one switch.
    const Row rows[] = {
        {"tapped", {{2, {KeyPress, KeyRelease}}}, {4}},
        {"held over frames", {{2, {KeyPress}}, {6, {KeyRelease}}}, {4}},
        {"auto-repeat while held", {{2, {KeyPress}}, {4, {KeyRepeat}}, {6, {KeyRelease}}}, {4, 6}},
        {"two key-downs in one pass", {{2, {KeyPress, KeyRepeat, KeyRelease}}}, {4}},
        {"tapped twice, a frame apart",
         {{2, {KeyPress, KeyRelease}}, {5, {KeyPress, KeyRelease}}},
         {4, 7}},
    };
    constexpr int LastFrame = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.boxAnswers = {IDNO};
        std::vector<int> openings; // windows created by the time of each frame
        OnFrame([&](int frame) {
            openings.push_back(Spy.Count("CreateWindowExA"));
            auto posted = row.postedAtFrame.find(frame);
            if (posted != row.postedAtFrame.end())
                PostKeyMessages(KeySlotSwitchMode, posted->second);
            if (frame == LastFrame)
                KeyStateTable[KeySlotEscape] = 1;
        });
        EXPECT_EQ(RunWinMain(), 0);

        ASSERT_EQ(openings.size(), size_t(LastFrame));
        // A rise in the creation count marks the first frame in a new window: counts of 1, 1, 1,
        // 2, 2, 2, 2, 2 give frame 4. Starting at frame 2 leaves out the first opening.
        std::vector<int> switchedAt;
        for (int frame = 2; frame <= LastFrame; ++frame) {
            int opened = openings[frame - 1] - openings[frame - 2];
            EXPECT_LE(opened, 1) << "frame " << frame;
            if (opened)
                switchedAt.push_back(frame);
        }
        EXPECT_EQ(switchedAt, row.firstFramesInANewWindow);
        // One teardown for each switch and one at the end.
        EXPECT_EQ(Spy.Count("DestroyWindow"), 1 + static_cast<int>(switchedAt.size()));
        EXPECT_EQ(KeyStateTable[KeySlotSwitchMode], 0);
    }
}

TEST_F(WinMainTest, EscAndF1InOnePassSwitchThenEnd)
{
    Spy.boxAnswers = {IDNO};
    OnFrame([](int frame) {
        if (frame == 2) {
            KeyStateTable[KeySlotEscape] = 1;
            KeyStateTable[KeySlotSwitchMode] = 1;
        }
    });
    EXPECT_EQ(RunWinMain(), 0);

    // Esc does not cancel the switch: the full-screen window is opened and torn down again without
    // a frame drawn in it, and frame 2 is not swapped.
    EXPECT_EQ(Spy.framesDrawn, 2);
    EXPECT_EQ(Spy.swaps, 1);
    ASSERT_EQ(Spy.windowStyles.size(), 2u);
    EXPECT_EQ(Spy.windowStyles[1], WS_POPUP | Clipping);
    EXPECT_EQ(Spy.Count("DestroyWindow"), 2);
    // Leaving full screen adds one step to the usual teardown, restoring the display mode, and it
    // must come second.
    std::vector<std::string> fullscreenTeardown = FullTeardown;
    fullscreenTeardown.insert(fullscreenTeardown.begin() + 1, "RestoreDisplayMode");
    EXPECT_TRUE(EndsWith(Spy.calls, fullscreenTeardown));
    EXPECT_EQ(MainWindow, nullptr);
}

TEST_F(WinMainTest, FailedReopeningEndsWithoutAnotherTeardown)
{
    struct Row
    {
        const char* how;
        // Called inside frame 2, after the first window has opened, so only the reopening meets
        // the failure.
        std::function<void()> breakOpening;
        const char* lastBox;
        int unregistrations;
    };
    // The first window's teardown accounts for one unregistration. A refused window adds that of
    // the failed opening; a declined fallback adds none.
    const Row rows[] = {
        {"window refused", [] { Spy.failCreateWindow = 1; }, WindowRefused, 2},
        {"fallback declined",
         [] {
             // Replaces the answers mid-run: OK for the refusal, then No to carrying on in a
             // window.
             Spy.displayChangeResult = DISP_CHANGE_BADMODE;
             Spy.boxAnswers = {IDOK, IDNO};
         },
         ProgramEnds, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        StartRow();
        Spy.boxAnswers = {IDNO};
        OnFrame([&](int frame) {
            if (frame == 2) {
                KeyStateTable[KeySlotSwitchMode] = 1;
                row.breakOpening();
            }
        });
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(Spy.framesDrawn, 2);
        // With the message box as the very last call, nothing was torn down after the failure was
        // reported.
        EXPECT_EQ(Spy.calls.back(), BoxCall(row.lastBox));
        EXPECT_EQ(Spy.Count("DestroyWindow"), 1);
        EXPECT_EQ(Spy.Count("UnregisterClassA"), row.unregistrations);
    }
}

TEST_F(WinMainTest, FailedFirstOpeningReturnsAtOnce)
{
    struct Row
    {
        // A pointer to member lets each row choose which of the spy's failure switches to set.
        int PlatformSpyState::*fail;
        const char* box;
        int unregistrations; // only the failing opening's own teardown
    };
    // A refused class leaves nothing to unregister, while a refused device context comes after
    // registration and has to undo it.
    const Row rows[] = {
        {&PlatformSpyState::failRegisterClass, ClassRefused, 0},
        {&PlatformSpyState::failGetDC, DeviceContextRefused, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        StartRow();
        Spy.boxAnswers = {IDNO};
        Spy.*row.fail = 1;
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(Spy.framesDrawn, 0);
        EXPECT_EQ(Spy.swaps, 0);
        EXPECT_EQ(Spy.calls.back(), BoxCall(row.box));
        EXPECT_EQ(Spy.Count("UnregisterClassA"), row.unregistrations);
    }
}

TEST_F(WinMainTest, F1AfterAWindowFallbackAsksForFullScreenAgain)
{
    Spy.boxAnswers = {IDYES};
    Spy.displayChangeResult = DISP_CHANGE_BADMODE;
    std::vector<unsigned char> modes;
    OnFrame([&](int frame) {
        modes.push_back(Fullscreen);
        if (frame == 1)
            KeyStateTable[KeySlotSwitchMode] = 1;
        if (frame == 2)
            KeyStateTable[KeySlotEscape] = 1;
    });
    EXPECT_EQ(RunWinMain(), 0);

    // The fallback leaves the mode at 0, so F1 in frame 1 asks for full screen, is refused again,
    // and frame 2 is in a window too.
    EXPECT_EQ(modes, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(Spy.Count("ChangeDisplaySettingsA"), 2);
    // The display mode was never changed, so there is nothing to restore.
    EXPECT_EQ(Spy.Count("RestoreDisplayMode"), 0);
    EXPECT_EQ(Spy.boxes.size(), 5u); // the question, then twice the refusal and the fallback
}

} // namespace
