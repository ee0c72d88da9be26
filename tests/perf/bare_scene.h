#pragma once

#include <windows.h>

// The yardstick for the program's frame loop: a window, a context, two 256 x 256 textures
// and the two lit, textured cubes in immediate mode, with nothing else around them (no
// camera, overlay, timer or message boxes). Written apart from the program's own modules
// so that it shares none of their costs.
struct BareScene
{
    HWND window;
    HDC deviceContext;
    HGLRC renderContext;
    unsigned int textures[2]; // the second stands in for the program's font texture
    float spin[3];
};

// Opens an ordinary window with an 800 x 600 client area, the program's pixel format and a
// current context, uploads both textures and sets the program's fixed-function state.
// Returns 1 on success; on failure prints why and returns 0.
int OpenBareScene(BareScene* scene, HINSTANCE instance);

// Clears, draws both cubes as the program's first frames do (camera at its start) and
// advances the spin; no swap.
void DrawBareFrame(BareScene* scene);

void CloseBareScene(BareScene* scene);

// The one cursor read per frame that a mouse read as a relative device needs: the position
// is read, and the cursor is put back at the screen point (400, 300) only when it was found
// elsewhere. The yardstick for the program's frame with its camera.
void ReadBareCursor();
