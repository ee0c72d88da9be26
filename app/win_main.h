#pragma once

#include "motion/screen_geometry.h"

// Every opening of the render window asks for the same title and mode (motion/screen_geometry.h).
constexpr char WindowTitle[] = "Velmora";
