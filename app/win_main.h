#pragma once

#include <windows.h>

#include "motion/screen_geometry.h"

// The module's instance handle, from the entry point's first argument.
extern HINSTANCE InstanceHandle;

// Every opening of the render window asks for the same title and mode (motion/screen_geometry.h).
constexpr char WindowTitle[] = "Velmora";
