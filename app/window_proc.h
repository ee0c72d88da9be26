#pragma once

#include <cstdint>

#include <windows.h>

// 1 while the key (Windows virtual-key code) or mouse button (slots 1 and 2) is down.
extern uint8_t KeyStateTable[256];

// 1 while the window is not minimised; frames are drawn only then.
extern unsigned char WindowActive;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
