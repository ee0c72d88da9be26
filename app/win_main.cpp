#include "app/entry_state.h"
#include "app/render_window.h"
#include "app/window_proc.h"
#include "render/scene.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    InstanceHandle = instance;

    if (MessageBoxA(nullptr, "Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                    MB_YESNO | MB_ICONQUESTION) == IDNO)
        Fullscreen = 0;

    if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, Fullscreen))
        return 0;

    MSG message = {};
    bool ending = false;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }

        // The loop never waits: with the queue empty it draws and shows the next frame.
        if (WindowActive)
            RenderFrame();
        // A press counts even when its key-up was handled before this pass.
        if (TakeKeyPress(KeySlotEscape))
            ending = true; // the frame of this pass is never shown
        else
            SwapBuffers(DeviceContext);

        if (TakeKeyPress(KeySlotSwitchMode)) {
            // Cleared before the switch: a held F1 switches again only on a further key-down.
            KeyStateTable[KeySlotSwitchMode] = 0;
            CloseRenderWindow();
            Fullscreen = Fullscreen ? 0 : 1;
            if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, Fullscreen))
                return 0;
        }
        if (ending)
            break;
    }

    CloseRenderWindow();
    // After Esc the message record holds whatever was taken last, which means nothing here.
    return ending ? 0 : static_cast<int>(message.wParam);
}
