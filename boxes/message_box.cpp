/*
 * Turns Windows-1250 strings into UTF-16 in stack buffers; the narrow version converts only its
 * text and leaves the caption to the wide one.
 */
#include "boxes/message_box.h"

#include "boxes/windows_1250.h"

// Fixed rooms: the program allocates nothing outside its texture loading.
int ShowWideMessageBox(HWND owner, const wchar_t* text, const char* caption, UINT type)
{
    wchar_t wideCaption[MessageBoxTextRoom];
    Windows1250ToUtf16(caption, wideCaption, MessageBoxTextRoom);
    return MessageBoxW(owner, text, wideCaption, type);
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    wchar_t wideText[MessageBoxTextRoom];
    // A text of 300 bytes is cut to its first 255 units and the closing 0.
    Windows1250ToUtf16(text, wideText, MessageBoxTextRoom);
    return ShowWideMessageBox(owner, wideText, caption, type);
}
