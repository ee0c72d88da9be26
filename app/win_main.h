#pragma once

#include <windows.h>

// The module's instance handle, from the entry point's first argument.
extern HINSTANCE InstanceHandle;

// Every opening of the render window asks for the same mode.
constexpr char WindowTitle[] = "Velmora";
constexpr int WindowWidth = 800;
constexpr int WindowHeight = 600;
constexpr int WindowBits = 16;
