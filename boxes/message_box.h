#pragma once

#include <cstddef>

#include <windows.h>

// The longest box text or caption of the program's own, in UTF-16 units with the closing 0.
constexpr std::size_t MessageBoxTextRoom = 256;

// Shows a message box whose text and caption are the program's Windows-1250 bytes, through the
// wide API, so that the user reads the same letters whatever code page the system uses.
// Returns what MessageBoxW returns.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The same for a text that is UTF-16 already (one that holds a name of the system's).
int ShowWideMessageBox(HWND owner, const wchar_t* text, const char* caption, UINT type);
