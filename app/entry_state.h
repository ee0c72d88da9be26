#pragma once

#include <windows.h>

// The module's instance handle, from the entry point's first argument; the render window
// registers its class and creates its window with it.
extern HINSTANCE InstanceHandle;
