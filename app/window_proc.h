#pragma once

#include <windows.h>

#include "motion/key_state.h"

// 1 while the window is not minimised; frames are drawn only then.
extern unsigned char WindowActive;

// Puts KeyStateTable, KeyPressLatch and WindowActive back to their start values: no key down,
// no press waiting, not minimised.
void ResetInputState();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
