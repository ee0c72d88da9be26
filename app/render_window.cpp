#include "app/render_window.h"

#include <cstring>
#include <iterator>

#include "app/entry_state.h"
#include "app/window_proc.h"
#include "boxes/message_box.h"
#include "motion/frame_timer.h"
#include "render/font.h"
#include "render/render_state.h"
#include "state/screen_geometry.h"

HWND MainWindow = nullptr;
HDC DeviceContext = nullptr;
HGLRC RenderContext = nullptr;
unsigned char Fullscreen = FullscreenAtStart;

// The first four fields are fixed; colour and depth bits are filled on the first opening.
// clang-format off
const PIXELFORMATDESCRIPTOR PixelFormatStart = {
    40,                                                          // nSize
    1,                                                           // nVersion
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, // dwFlags
    PFD_TYPE_RGBA,                                               // iPixelType
    0,                                                           // cColorBits
    0, 0, 0, 0, 0, 0, 0, 0,                                      // colour bits and shifts, alpha
    0, 0, 0, 0, 0,                                               // accumulation bits
    0,                                                           // cDepthBits
    0,                                                           // cStencilBits
    0,                                                           // cAuxBuffers
    PFD_MAIN_PLANE,                                              // iLayerType
    0,                                                           // bReserved
    0, 0, 0,                                                     // layer, visible, damage masks
};
// clang-format on
PIXELFORMATDESCRIPTOR PixelFormatTemplate = PixelFormatStart;
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format record is 40 bytes");
static_assert(DisplayModeRecordSize <= sizeof(DEVMODEA), "the display-mode record is larger");

constexpr BYTE DepthBufferBits = 16;

static const char WindowSetupCaption[] = "ERROR";
static const char DisplayModeCaption[] = "Chyba pri inicializacii grafickeho rezimu";

// Results of the display-mode switch that name their cause before the question.
struct DisplayChangeMessage
{
    LONG result;
    const char* text;
};
static const DisplayChangeMessage DisplayChangeMessages[] = {
    {DISP_CHANGE_RESTART, "The computer must be restarted in order for the graphics mode to work."},
    {DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode."},
    {DISP_CHANGE_BADMODE, "The graphics mode is not supported."},
    {DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed in."},
};

static void ShowTeardownError(const char* text)
{
    ShowMessageBox(nullptr, text, WindowSetupCaption, MB_OK | MB_ICONINFORMATION);
}

// A failure after the window exists: release everything first, so the box is shown with
// the display mode restored and the window gone.
static int FailOpening(const char* text)
{
    CloseRenderWindow();
    ShowMessageBox(nullptr, text, WindowSetupCaption, MB_OK | MB_ICONWARNING);
    return 0;
}

// Switches to full screen; on a refusal asks whether to go on in a window.
// Returns 1 to go on (Fullscreen tells how), 0 when the user chose to end.
static int SwitchDisplayMode(int width, int height, int bits)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = DisplayModeRecordSize;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;

    LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (result == DISP_CHANGE_SUCCESSFUL)
        return 1;

    for (const DisplayChangeMessage& message : DisplayChangeMessages) {
        if (message.result == result)
            ShowMessageBox(nullptr, message.text, DisplayModeCaption, MB_OK | MB_ICONERROR);
    }
    if (ShowMessageBox(nullptr,
                       "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?",
                       "Chyba", MB_YESNO | MB_ICONWARNING) == IDYES) {
        Fullscreen = 0;
        return 1;
    }
    ShowMessageBox(nullptr, "Program se uzavrie.", WindowSetupCaption, MB_OK | MB_ICONERROR);
    return 0;
}

int OpenRenderWindow(const char* title, int width, int height, int bits, unsigned char fullscreen)
{
    Fullscreen = fullscreen;

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass; // 48 would be the 32-bit record's size
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = InstanceHandle;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClassName;
    if (!RegisterClassExA(&windowClass)) {
        ShowMessageBox(nullptr, "Chyba pri registracii triedy okna.", WindowSetupCaption,
                       MB_OK | MB_ICONWARNING);
        return 0;
    }

    if (Fullscreen && !SwitchDisplayMode(width, height, bits))
        return 0;

    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD extendedStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    if (Fullscreen) {
        style = WS_POPUP;
        extendedStyle = WS_EX_APPWINDOW;
    }
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);

    MainWindow =
        CreateWindowExA(extendedStyle, WindowClassName, title,
                        style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, InstanceHandle, nullptr);
    if (!MainWindow)
        return FailOpening("Chyba pri tvorbe okna.");

    // Depth bits stay 0 until the first opening fills the template.
    if (PixelFormatTemplate.cDepthBits == 0) {
        PixelFormatTemplate.cColorBits = static_cast<BYTE>(bits);
        PixelFormatTemplate.cDepthBits = DepthBufferBits;
    }

    DeviceContext = GetDC(MainWindow);
    if (!DeviceContext)
        return FailOpening("Nejde vytvorit GL Device Context.");
    int pixelFormat = ChoosePixelFormat(DeviceContext, &PixelFormatTemplate);
    if (!pixelFormat)
        return FailOpening("Nejde n\xE1jst PixelFormat.");
    if (!SetPixelFormat(DeviceContext, pixelFormat, &PixelFormatTemplate))
        return FailOpening("Nejde nastavit PixelFormat.");
    RenderContext = wglCreateContext(DeviceContext);
    if (!RenderContext)
        return FailOpening("Nejde vytvorit GL Rendering Context.");
    if (!wglMakeCurrent(DeviceContext, RenderContext))
        return FailOpening("Nejde aktivovat GL Rendering Context.");

    ShowWindow(MainWindow, SW_SHOW);
    SetForegroundWindow(MainWindow);
    SetFocus(MainWindow);

    // In a window the projection follows the client size the platform really gave; when it
    // cannot say, the rectangle is left unset and the asked-for size stands in.
    int viewWidth = width;
    int viewHeight = height;
    RECT client;
    if (!Fullscreen && GetClientRect(MainWindow, &client)) {
        viewWidth = client.right;
        viewHeight = client.bottom;
    }
    ResizeViewport(viewWidth, viewHeight);

    // Glyph lists that could not be made fail the scene's preparation like a texture does.
    if (!InitRenderState() || !BuildFontLists())
        return FailOpening("Chyba pri inicializ\xE1"
                           "cii.");
    FrameTimerInit(&FrameTimer);

    // The camera measures the mouse as offsets from this point.
    ShowCursor(FALSE);
    SetCursorPos(CursorCentreX, CursorCentreY);
    return 1;
}

void CloseRenderWindow()
{
    DeleteFontLists();
    ShowCursor(TRUE);
    if (Fullscreen)
        ChangeDisplaySettingsA(nullptr, 0);

    if (RenderContext) {
        if (!wglMakeCurrent(nullptr, nullptr))
            ShowTeardownError("DC a RC chyba.");
        if (!wglDeleteContext(RenderContext))
            ShowTeardownError("Chyba: Delete Rendering Context.");
        RenderContext = nullptr;
    }
    if (DeviceContext) {
        if (!ReleaseDC(MainWindow, DeviceContext))
            ShowTeardownError("Chyba: Uvolnenia Device Context.");
        DeviceContext = nullptr;
    }
    if (MainWindow) {
        if (!DestroyWindow(MainWindow))
            ShowTeardownError("Chyba: hWnd.");
        MainWindow = nullptr;
    }
    if (!UnregisterClassA(WindowClassName, InstanceHandle))
        ShowTeardownError("Nejde odregistrovat okno.");
}
