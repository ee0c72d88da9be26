#include "app/window_proc.h"

#include "render/render_state.h"

uint8_t KeyStateTable[256] = {};
unsigned char WindowActive = 1;

static void SetKeySlot(WPARAM key, uint8_t down)
{
    // A virtual-key code is below 256; anything else has no slot.
    if (key < sizeof KeyStateTable)
        KeyStateTable[key] = down;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // Also the size of a minimised window; the projection treats a zero height.
        ResizeViewport(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        WindowActive = HIWORD(wParam) == 0 ? 1 : 0;
        return 0;
    case WM_CLOSE:
        // The frame loop ends on the quit message and tears the window down itself.
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        SetKeySlot(wParam, 1);
        return 0;
    case WM_KEYUP:
        SetKeySlot(wParam, 0);
        return 0;
    case WM_LBUTTONDOWN:
        KeyStateTable[VK_LBUTTON] = 1;
        return 0;
    case WM_LBUTTONUP:
        KeyStateTable[VK_LBUTTON] = 0;
        return 0;
    case WM_RBUTTONDOWN:
        KeyStateTable[VK_RBUTTON] = 1;
        return 0;
    case WM_RBUTTONUP:
        KeyStateTable[VK_RBUTTON] = 0;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
