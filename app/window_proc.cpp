#include "app/window_proc.h"

#include "render/render_state.h"
#include "state/key_state.h"

// The slots are the platform's virtual-key codes.
static_assert(KeySlotLeftButton == VK_LBUTTON && KeySlotRightButton == VK_RBUTTON, "mouse slots");
static_assert(KeySlotEscape == VK_ESCAPE && KeySlotSwitchMode == VK_F1, "frame loop slots");
static_assert(KeySlotShift == VK_SHIFT && KeySlotPageUp == VK_PRIOR && KeySlotPageDown == VK_NEXT,
              "camera slots");
static_assert(KeySlotLeft == VK_LEFT && KeySlotUp == VK_UP && KeySlotRight == VK_RIGHT &&
                  KeySlotDown == VK_DOWN,
              "arrow slots");
unsigned char WindowActive = WindowActiveAtStart;

static void SetKeySlot(WPARAM key, uint8_t down)
{
    // A virtual-key code is below 256; anything else has no slot.
    if (key < sizeof KeyStateTable)
        KeyStateTable[key] = down;
}

// Every key-down counts, auto-repeat included: each one is a press to act on.
static void LatchKeyPress(WPARAM key)
{
    if (key < sizeof KeyPressLatch && LatchesPress(static_cast<int>(key)))
        KeyPressLatch[key] = 1;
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
        LatchKeyPress(wParam);
        return 0;
    case WM_KEYUP:
        SetKeySlot(wParam, 0);
        return 0;
    case WM_LBUTTONDOWN:
        KeyStateTable[KeySlotLeftButton] = 1;
        return 0;
    case WM_LBUTTONUP:
        KeyStateTable[KeySlotLeftButton] = 0;
        return 0;
    case WM_RBUTTONDOWN:
        KeyStateTable[KeySlotRightButton] = 1;
        return 0;
    case WM_RBUTTONUP:
        KeyStateTable[KeySlotRightButton] = 0;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
