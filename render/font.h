#pragma once

#include <cstdint>

#include "render/number_text.h"

// The first of 256 display lists, one per glyph cell of the font picture.
extern uint32_t FontListBase;

// The frame rate as text, rewritten every frame just before it is drawn.
extern char FrameRateText[FrameRateTextSize];

constexpr int FontCellCount = 256;

// The text overlay's own space, mapped onto the whole client area whatever its size.
constexpr int OverlayWidth = 800;
constexpr int OverlayHeight = 600;

// Compiles the 256 glyph lists for the current context (the font texture must exist).
// Returns 0, with FontListBase 0 and no list compiled, when OpenGL gives no 256 names; it
// shows nothing, the opening reports the failure.
int BuildFontLists();
void DeleteFontLists();

// Draws text at a character-grid position in glyph set 0 or 1 (above 1 counts as 1).
void PrintText(int column, int row, const char* text, int set);

// The last drawing step of a frame: the frame rate top left, and the help page while H is held.
void DrawTextOverlay();
