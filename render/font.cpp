#include "render/font.h"

#include <cstring>

#include <windows.h>
#include <GL/gl.h>

#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"

uint32_t FontListBase = 0;
char FrameRateText[FrameRateTextSize] = {};

constexpr int FontGridSide = 16;                // cells per row and per column of the picture
constexpr int GlyphSize = 16;                   // overlay units per glyph square
constexpr int GlyphAdvance = 11;                // pen advance: neighbouring squares overlap by 5
constexpr float CellSpan = 1.0f / FontGridSide; // one cell in texture coordinates
constexpr int TopRowY = OverlayHeight - GlyphSize;
constexpr int SetListStride = 128; // glyph set 1 starts half-way down the picture
constexpr int FirstCharacterCode = 32;
constexpr int FrameRateColumn = 0; // the top-left corner
constexpr int FrameRateRow = 0;

struct HelpLine
{
    int column, row, set;
    const char* text;
};

// The credit line comes between the two colour changes.
static const HelpLine HelpTitle = {21, 3, 0, "Program: Velmora"};
static const HelpLine HelpCredit = {13, 4, 0, "Two cubes, flat and smooth lit, in OpenGL 1.1"};
static const HelpLine HelpKeys[] = {
    {15, 6, 0, "Control keys:"},
    {20, 7, 1, "L - lighting off"},
    {20, 8, 1, "T - texturing off"},
    {20, 9, 1, "H - help"},
    {20, 10, 1, "mouse, button on mouse - moving"},
    {20, 11, 1, "arrow, Page Up,Page Down - moving"},
    {20, 12, 1, "shift - slow moving"},
    {20, 13, 1, "R - reset camera"},
};
constexpr float CreditColour[3] = {0.9f, 0.9f, 1.0f};

int BuildFontLists()
{
    // Name 0 is OpenGL's answer when it has no range of free names (or no context): lists
    // compiled from there would land on names nobody reserved.
    FontListBase = glGenLists(FontCellCount);
    if (FontListBase == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, TextureTable[FontTextureSlot]);
    for (int cell = 0; cell < FontCellCount; ++cell) {
        // Texture row 0 is the picture's bottom row, so t counts down from the top.
        float s = static_cast<float>(cell % FontGridSide) / FontGridSide;
        float t = 1.0f - static_cast<float>(cell / FontGridSide) / FontGridSide;
        glNewList(FontListBase + cell, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(s, t - CellSpan);
        glVertex2i(0, 0);
        glTexCoord2f(s + CellSpan, t - CellSpan);
        glVertex2i(GlyphSize, 0);
        glTexCoord2f(s + CellSpan, t);
        glVertex2i(GlyphSize, GlyphSize);
        glTexCoord2f(s, t);
        glVertex2i(0, GlyphSize);
        glEnd();
        glTranslatef(static_cast<float>(GlyphAdvance), 0.0f, 0.0f); // the pen advance
        glEndList();
    }
    return 1;
}

void DeleteFontLists()
{
    glDeleteLists(FontListBase, FontCellCount);
}

void PrintText(int column, int row, const char* text, int set)
{
    if (set > 1)
        set = 1;
    // Black texels leave the scene as it is; bright ones cover it in the current colour.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, TextureTable[FontTextureSlot]);
    glDisable(GL_DEPTH_TEST);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, OverlayWidth, 0, OverlayHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(static_cast<float>(GlyphAdvance * column),
                 static_cast<float>(TopRowY - GlyphSize * row), 0.0f);

    // Each byte is a signed offset from the base: code c of set 0 calls cell c - 32.
    glListBase(FontListBase - FirstCharacterCode + SetListStride * set);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_BYTE, text);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

static void PrintHelpLine(const HelpLine& line)
{
    PrintText(line.column, line.row, line.text, line.set);
}

void DrawTextOverlay()
{
    FormatFrameRate(static_cast<double>(FrameRate), FrameRateText);
    PrintText(FrameRateColumn, FrameRateRow, FrameRateText, 0); // white: set before the cubes

    if (!KeyStateTable[KeySlotHelp])
        return;
    PrintHelpLine(HelpTitle);
    glColor3f(CreditColour[0], CreditColour[1], CreditColour[2]);
    PrintHelpLine(HelpCredit);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (const HelpLine& line : HelpKeys)
        PrintHelpLine(line);
}
