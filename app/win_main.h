#pragma once

#include <windows.h>

#include "motion/screen_geometry.h"

// The module's instance handle, from the entry point's first argument.
extern HINSTANCE InstanceHandle;

// Puts InstanceHandle back to null, as before the entry point ran.
void ResetEntryState();

// Every opening of the render window asks for the same title and mode (motion/screen_geometry.h).
constexpr char WindowTitle[] = "Velmora";
