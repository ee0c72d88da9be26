#pragma once

#include <windows.h>

#include "state/key_state.h"

// 1 while the window is not minimised; frames are drawn only then.
extern unsigned char WindowActive;
constexpr unsigned char WindowActiveAtStart = 1;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
