#include "tests/support/window_messages.h"

#include <gtest/gtest.h>

#include "app/render_window.h"
#include "tests/support/message_pump.h"

// Bit 30 says the key was already down, bit 31 that it is going up; the low 1 is the repeat count.
const KeyMessage KeyPress = {WM_KEYDOWN, 0x00000001};
const KeyMessage KeyRepeat = {WM_KEYDOWN, 0x40000001};
const KeyMessage KeyRelease = {WM_KEYUP, static_cast<LPARAM>(0xC0000001u)};

// Far more than input takes on the slowest machine; reached only when it never comes.
constexpr DWORD InputGuardMilliseconds = 20000;
// A wait ends early on new input; the bound only covers a wake-up that sets no queue bit.
constexpr DWORD InputPollMilliseconds = 20;

void PostKeyMessages(int key, const std::vector<KeyMessage>& messages)
{
    for (const KeyMessage& message : messages)
        PostMessageA(MainWindow, message.message, static_cast<WPARAM>(key), message.bits);
}

void SendKey(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    EXPECT_EQ(SendInput(1, &input, sizeof input), 1u) << "key " << key;
}

long long DispatchWaitingMessages()
{
    long long quitCode = -1;
    MSG message;
    while (PumpOneMessage(&message)) {
        if (message.message == WM_QUIT)
            quitCode = static_cast<long long>(message.wParam);
    }
    return quitCode;
}

bool DispatchUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        DispatchWaitingMessages();
        if (done())
            return true;
        // Unsigned subtraction survives a wrap of the tick count: start 0xFFFFFFF0 and now 0x10
        // give 32.
        DWORD waited = GetTickCount() - start;
        if (waited >= InputGuardMilliseconds)
            return false;
        DWORD left = InputGuardMilliseconds - waited;
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  left < InputPollMilliseconds ? left : InputPollMilliseconds,
                                  QS_ALLINPUT);
    }
}
