/*
 * Polls the thread's queue without blocking; the null window filter also lets thread messages and
 * WM_QUIT through.
 */
#include "tests/support/message_pump.h"

bool PumpOneMessage(MSG* taken)
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (message.message != WM_QUIT) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (taken != nullptr)
        *taken = message;
    return true;
}
