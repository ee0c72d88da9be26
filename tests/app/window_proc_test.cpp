#include "app/window_proc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "app/render_window.h"
#include "state/key_state.h"
#include "tests/support/import_patch.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/window_messages.h"

namespace {

constexpr int KeyA = 'A'; // virtual-key codes of letters are their capitals
constexpr int KeyW = 'W';

// Each test has a real render window, so that size messages reach a current context.
class WindowProcTest : public GlWindowTest
{
protected:
    void SetUp() override
    {
        GlWindowTest::SetUp();
        DispatchWaitingMessages();
    }
};

std::vector<uint8_t> TableCopy()
{
    return std::vector<uint8_t>(KeyStateTable, KeyStateTable + KeyStateTableSize);
}

void SendMouseButton(DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

TEST_F(WindowProcTest, KeyMessagesSetAndClearOnlyTheirSlot)
{
    for (WPARAM key : {WPARAM(KeySlotEscape), WPARAM(KeySlotSwitchMode), WPARAM(KeySlotReset),
                       WPARAM(KeySlotShift), WPARAM(KeySlotPageDown), WPARAM(0),
                       WPARAM(KeyStateTableSize - 1)}) {
        SCOPED_TRACE(key);
        std::vector<uint8_t> expected = TableCopy();
        expected[key] = 1;
        EXPECT_EQ(MainWindowProc(MainWindow, WM_KEYDOWN, key, KeyPress.bits), 0);
        EXPECT_EQ(TableCopy(), expected);
        // Auto-repeat: a further key-down leaves it set.
        EXPECT_EQ(MainWindowProc(MainWindow, WM_KEYDOWN, key, KeyRepeat.bits), 0);
        EXPECT_EQ(TableCopy(), expected);
        expected[key] = 0;
        EXPECT_EQ(MainWindowProc(MainWindow, WM_KEYUP, key, KeyRelease.bits), 0);
        EXPECT_EQ(TableCopy(), expected);
    }
}

// The 256 bytes that lie right after the key table (fewer where its writable region ends),
// whatever the build puts there: on one build the latch, on another a variable no test reads.
std::vector<uint8_t> BytesAfterTheTable()
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(KeyStateTable) + KeyStateTableSize;
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(reinterpret_cast<const void*>(start), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_READWRITE | PAGE_WRITECOPY)) == 0)
        return {}; // a stray write would fault: the test program dies
    const uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    const uintptr_t length = std::min<uintptr_t>(end - start, KeyStateTableSize);
    const volatile uint8_t* after = reinterpret_cast<const volatile uint8_t*>(start);
    std::vector<uint8_t> bytes(length);
    for (uintptr_t i = 0; i < length; ++i)
        bytes[i] = after[i];
    return bytes;
}

// How far past the table's end the first byte that differs lies, or -1 when none does.
int FirstChangedByte(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    if (before.size() != after.size())
        return 0;
    auto at = std::mismatch(before.begin(), before.end(), after.begin()).first;
    return at == before.end() ? -1 : static_cast<int>(at - before.begin());
}

// A code of 256 or more has no slot: no slot or kept press changes, not even the one its low
// byte names, and nothing is written past the table. The code with only its top bit set would
// put such a write in the half of the address space that no program owns, where it faults.
// A key-down writes 1 and a key-up 0, so a stray write changes the byte after the table
// whatever it held.
TEST_F(WindowProcTest, KeyCodesOf256AndAboveAreIgnored)
{
    KeyStateTable[KeyA] = 1; // an up message for the table size + 'A' must not clear it
    const std::vector<uint8_t> table = TableCopy();
    const std::vector<uint8_t> latch(KeyPressLatch, KeyPressLatch + KeyStateTableSize);
    const unsigned char active = WindowActive;
    const WPARAM topBit = WPARAM(1) << (sizeof(WPARAM) * 8 - 1);
    for (WPARAM code : {WPARAM(KeyStateTableSize), WPARAM(KeyStateTableSize + KeyA),
                        WPARAM(KeyStateTableSize + 'B'), WPARAM(2 * KeyStateTableSize - 1),
                        WPARAM(0x10000 + KeySlotEscape), topBit, ~WPARAM(0)}) {
        for (const KeyMessage& message : {KeyPress, KeyRelease}) {
            SCOPED_TRACE(message.message == WM_KEYDOWN ? "key-down" : "key-up");
            const std::vector<uint8_t> pastTheTable = BytesAfterTheTable();
            LRESULT result = MainWindowProc(MainWindow, message.message, code, message.bits);
            EXPECT_EQ(FirstChangedByte(pastTheTable, BytesAfterTheTable()), -1)
                << "written past the table for the code " << code;
            EXPECT_EQ(result, 0) << code;
            // Checked after each message: a key-up of the same code would hide a key-down's
            // stray write.
            EXPECT_EQ(TableCopy(), table) << code;
            EXPECT_TRUE(std::equal(latch.begin(), latch.end(), KeyPressLatch)) << code;
            EXPECT_EQ(WindowActive, active) << code;
        }
    }
}

// Esc, F1 and R act once per press: each key-down of theirs is kept until it is taken, also
// after its key-up. Every other slot only follows its key, as the mouse slots follow theirs.
TEST_F(WindowProcTest, OnlyPressesOfEscF1AndRAreKeptUntilTaken)
{
    const int kept[] = {KeySlotEscape, KeySlotSwitchMode, KeySlotReset};
    for (int slot = 0; slot < KeyStateTableSize; ++slot) {
        SCOPED_TRACE(slot);
        bool keeps = std::find(std::begin(kept), std::end(kept), slot) != std::end(kept);
        MainWindowProc(MainWindow, WM_KEYUP, WPARAM(slot), KeyRelease.bits);
        EXPECT_FALSE(TakeKeyPress(slot)) << "a key-up alone is no press";

        MainWindowProc(MainWindow, WM_KEYDOWN, WPARAM(slot), KeyPress.bits);
        MainWindowProc(MainWindow, WM_KEYUP, WPARAM(slot), KeyRelease.bits);
        EXPECT_EQ(KeyStateTable[slot], 0);
        EXPECT_EQ(KeyPressLatch[slot], keeps ? 1 : 0);
        EXPECT_EQ(TakeKeyPress(slot), keeps);
        EXPECT_FALSE(TakeKeyPress(slot)) << "a press is taken once";

        // A held key counts while it is held, taken or not, and its slot stays set.
        MainWindowProc(MainWindow, WM_KEYDOWN, WPARAM(slot), KeyPress.bits);
        EXPECT_TRUE(TakeKeyPress(slot));
        EXPECT_TRUE(TakeKeyPress(slot));
        EXPECT_EQ(KeyStateTable[slot], 1);
        MainWindowProc(MainWindow, WM_KEYUP, WPARAM(slot), KeyRelease.bits);
        EXPECT_FALSE(TakeKeyPress(slot));
    }
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
        MainWindowProc(MainWindow, message, 0, 0);
    for (int slot : {KeySlotLeftButton, KeySlotRightButton})
        EXPECT_EQ(KeyPressLatch[slot], 0);
}

TEST_F(WindowProcTest, MouseButtonsUseSlotsOneAndTwo)
{
    struct Row
    {
        UINT message;
        int slot;
        uint8_t value;
    };
    const Row rows[] = {
        {WM_LBUTTONDOWN, KeySlotLeftButton, 1}, {WM_RBUTTONDOWN, KeySlotRightButton, 1},
        {WM_LBUTTONUP, KeySlotLeftButton, 0},   {WM_LBUTTONDOWN, KeySlotLeftButton, 1},
        {WM_RBUTTONUP, KeySlotRightButton, 0},  {WM_LBUTTONUP, KeySlotLeftButton, 0},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> expected = TableCopy();
        expected[row.slot] = row.value;
        EXPECT_EQ(MainWindowProc(MainWindow, row.message, MK_LBUTTON, MAKELPARAM(10, 10)), 0);
        EXPECT_EQ(TableCopy(), expected) << "message " << row.message;
    }
}

TEST_F(WindowProcTest, RealKeysAndClicksReachTheTable)
{
    SendKey('W', false);
    DispatchUntil([] { return KeyStateTable[KeyW] == 1; });
    EXPECT_EQ(KeyStateTable[KeyW], 1);
    SendKey('W', true);
    DispatchUntil([] { return KeyStateTable[KeyW] == 0; });
    EXPECT_EQ(KeyStateTable[KeyW], 0);

    // A quick second click arrives as a plain button-down (the class has no double clicks).
    SetCursorPos(200, 200);
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    DispatchUntil([] { return KeyStateTable[KeySlotLeftButton] == 1; });
    EXPECT_EQ(KeyStateTable[KeySlotLeftButton], 1);
    EXPECT_EQ(GetCapture(), nullptr); // no capture is taken
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    DispatchUntil([] { return KeyStateTable[KeySlotLeftButton] == 0; });
    EXPECT_EQ(KeyStateTable[KeySlotLeftButton], 0);
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    DispatchUntil([] { return KeyStateTable[KeySlotLeftButton] == 1; });
    EXPECT_EQ(KeyStateTable[KeySlotLeftButton], 1);
    SendMouseButton(MOUSEEVENTF_LEFTUP);

    SendMouseButton(MOUSEEVENTF_RIGHTDOWN);
    DispatchUntil([] { return KeyStateTable[KeySlotRightButton] == 1; });
    EXPECT_EQ(KeyStateTable[KeySlotRightButton], 1);
    SendMouseButton(MOUSEEVENTF_RIGHTUP);
    DispatchUntil([] { return KeyStateTable[KeySlotRightButton] == 0; });
    EXPECT_EQ(KeyStateTable[KeySlotRightButton], 0);
    EXPECT_EQ(KeyStateTable[KeySlotLeftButton], 0);
}

// A window of the test's own that has the keyboard for a while and records the key-ups it gets.
std::vector<WPARAM> OtherWindowKeyUps;
WNDPROC OtherWindowProc = nullptr;

LRESULT CALLBACK RecordingOtherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYUP)
        OtherWindowKeyUps.push_back(wParam);
    return CallWindowProcA(OtherWindowProc, window, message, wParam, lParam);
}

TEST_F(WindowProcTest, KeyReleasedElsewhereStaysSet)
{
    SendKey(VK_UP, false);
    DispatchUntil([] { return KeyStateTable[KeySlotUp] == 1; });
    ASSERT_EQ(KeyStateTable[KeySlotUp], 1);

    // The key-up goes to the window that has the keyboard then.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    OtherWindowKeyUps.clear();
    OtherWindowProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        other, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingOtherWindowProc)));
    ASSERT_NE(OtherWindowProc, nullptr);
    SetForegroundWindow(other);
    SetFocus(other);
    ASSERT_TRUE(DispatchUntil([other] { return GetFocus() == other; }));
    SendKey(VK_UP, true);
    EXPECT_TRUE(DispatchUntil([] {
        return std::find(OtherWindowKeyUps.begin(), OtherWindowKeyUps.end(), WPARAM(VK_UP)) !=
               OtherWindowKeyUps.end();
    })) << "the key-up never reached the other window";
    EXPECT_EQ(KeyStateTable[KeySlotUp], 1);

    // Until a key-up reaches this window again.
    SetForegroundWindow(MainWindow);
    SetFocus(MainWindow);
    ASSERT_TRUE(DispatchUntil([] { return GetFocus() == MainWindow; }));
    SendKey(VK_UP, false);
    SendKey(VK_UP, true);
    DispatchUntil([] { return KeyStateTable[KeySlotUp] == 0; });
    EXPECT_EQ(KeyStateTable[KeySlotUp], 0);
    DestroyWindow(other);
}

struct DefaultCall
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<DefaultCall> DefaultCalls;
constexpr LRESULT DefaultResult = 0x5A5A;

LRESULT WINAPI RecordingDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DefaultCalls.push_back({window, message, wParam, lParam});
    return DefaultResult;
}

// Puts the real default procedure back before the window is destroyed.
struct DefaultProcPatch
{
    void* real = PatchImport("user32.dll", "DefWindowProcA",
                             reinterpret_cast<void*>(&RecordingDefWindowProc));
    ~DefaultProcPatch()
    {
        if (real)
            PatchImport("user32.dll", "DefWindowProcA", real);
    }
};

TEST_F(WindowProcTest, UnlistedMessagesGetTheDefaultHandling)
{
    DefaultProcPatch patch;
    ASSERT_NE(patch.real, nullptr);
    struct Row
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Alt keys and F10, the screen saver and monitor power-off (not suppressed), the
    // middle button, the wheel, characters, a double click.
    const Row rows[] = {
        {WM_SYSKEYDOWN, VK_MENU, 0x20000001},
        {WM_SYSKEYDOWN, VK_F4, 0x20000001},
        {WM_SYSKEYUP, VK_F10, KeyRelease.bits},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0},
        {WM_SYSCOMMAND, SC_MONITORPOWER, 2},
        {WM_SYSCOMMAND, SC_CLOSE, 0},
        {WM_MBUTTONDOWN, MK_MBUTTON, 0},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0},
        {WM_CHAR, 'w', 1},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, 0},
        {WM_SETFOCUS, 0, 0},
        {WM_KILLFOCUS, 0, 0},
    };
    std::vector<uint8_t> table = TableCopy();
    for (const Row& row : rows) {
        DefaultCalls.clear();
        EXPECT_EQ(MainWindowProc(MainWindow, row.message, row.wParam, row.lParam), DefaultResult)
            << "message " << row.message;
        ASSERT_EQ(DefaultCalls.size(), 1u) << "message " << row.message;
        EXPECT_EQ(DefaultCalls[0].window, MainWindow);
        EXPECT_EQ(DefaultCalls[0].message, row.message);
        EXPECT_EQ(DefaultCalls[0].wParam, row.wParam);
        EXPECT_EQ(DefaultCalls[0].lParam, row.lParam);
    }
    EXPECT_EQ(TableCopy(), table);
}

TEST_F(WindowProcTest, ActivationClearsWindowActiveOnlyWhenMinimised)
{
    struct Row
    {
        WORD state;
        WORD minimised;
        unsigned char active;
    };
    const Row rows[] = {
        {WA_ACTIVE, 0, 1},   {WA_CLICKACTIVE, 0, 1}, {WA_INACTIVE, 0, 1},
        {WA_INACTIVE, 1, 0}, {WA_ACTIVE, 1, 0},      {WA_INACTIVE, 0xFFFF, 0},
    };
    for (const Row& row : rows) {
        for (unsigned char before : {0, 1}) {
            WindowActive = before;
            EXPECT_EQ(
                MainWindowProc(MainWindow, WM_ACTIVATE, MAKEWPARAM(row.state, row.minimised), 0),
                0);
            EXPECT_EQ(WindowActive, row.active)
                << "state " << row.state << " minimised " << row.minimised;
        }
    }

    // Another window taking the foreground does not stop the frames.
    WindowActive = 1;
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    EXPECT_TRUE(DispatchUntil([] { return GetForegroundWindow() != MainWindow; }));
    EXPECT_EQ(WindowActive, 1);
    DestroyWindow(other);
}

TEST_F(WindowProcTest, CloseRequestPostsQuitAndLeavesTheWindow)
{
    EXPECT_EQ(MainWindowProc(MainWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(MainWindow));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

} // namespace
