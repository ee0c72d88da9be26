#pragma once

#include <windows.h>

extern HWND MainWindow;
extern HDC DeviceContext;
extern HGLRC RenderContext;

// 1: the render window is (to be) full screen. Set at every opening, cleared when the user
// goes on in a window after a refused display-mode switch.
extern unsigned char Fullscreen;
constexpr unsigned char FullscreenAtStart = 1;

// Filled on the first opening; every later opening reuses it unchanged.
extern PIXELFORMATDESCRIPTOR PixelFormatTemplate;
// Its value before the first opening: the fixed fields set, the colour and depth bits 0.
extern const PIXELFORMATDESCRIPTOR PixelFormatStart;

// Every opening of the render window asks for this title, in the size and mode of
// state/screen_geometry.h.
constexpr char WindowTitle[] = "Velmora";
constexpr char WindowClassName[] = "OpenGL";
// The display-mode record's size as the program passes it (the record without the
// panning fields that later headers added).
constexpr WORD DisplayModeRecordSize = 148;

// Registers the class, switches the display mode if asked, creates the window, its pixel
// format and rendering context, and prepares the scene. Returns 1 when ready, 0 after the
// user was told why (and everything made on the way was released).
int OpenRenderWindow(const char* title, int width, int height, int bits, unsigned char fullscreen);

// Releases whatever an opening made: the font lists and the hidden cursor, then the display
// mode is restored before the rendering context, device context, window and class are
// released, so that a box about a failing step shows on the desktop. Reports a failing step
// and goes on.
void CloseRenderWindow();
