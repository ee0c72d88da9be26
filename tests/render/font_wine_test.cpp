#include "render/font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include "app/render_window.h"
#include "app/window_proc.h"
#include "motion/camera.h"
#include "render/render_state.h"
#include "render/scene.h"
#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"
#include "tests/support/expected_texts.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/platform_spy.h"
#include "tests/support/shell_fixture.h"

namespace {

// The overlay covers the client area one unit per pixel.
constexpr int CellPixels = 16;   // a glyph square, and a cell of the font picture
constexpr int PenStep = 11;      // the pen advance after each glyph
constexpr int TopPenY = 584;     // row 0's glyphs cover y = 584 to 600
constexpr int PictureSide = 256; // the font picture: 16 x 16 cells of 16 pixels
// Blending rounds to 8 bits per channel at each glyph; a pixel under two overlapping glyph
// squares is rounded twice.
constexpr int BlendTolerance = 2;

struct Colour
{
    double r, g, b;
};
constexpr Colour White = {1.0, 1.0, 1.0};
constexpr Colour Backdrop = {0.25, 0.5, 0.75};

// Channel c of font cell k's texel at column i from its left, row j from its bottom, from 0
// to 1. The picture is the tests' own reading of data/font.bmp (tests/support/gl_fixture.h),
// apart from the program's loader, so the expected glyphs do not come from the code under test.
double CellTexel(const Picture& font, int cell, int i, int j, int c)
{
    int column = cell % 16 * CellPixels + i;
    int rowFromTop = cell / 16 * CellPixels + (CellPixels - 1 - j);
    Rgb texel = font.Texel(column, PictureSide - 1 - rowFromTop);
    return (c == 0 ? texel.r : c == 1 ? texel.g : texel.b) / 255.0;
}

// The picture that the overlay's rules give, blended in doubles: each glyph pixel becomes
// the glyph's colour plus the old pixel times one minus the glyph's colour.
struct ExpectedPicture
{
    std::vector<double> rgb = std::vector<double>(WindowWidth * WindowHeight * 3);

    explicit ExpectedPicture(Colour fill = {0, 0, 0})
    {
        for (size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = fill.r;
            rgb[p + 1] = fill.g;
            rgb[p + 2] = fill.b;
        }
    }
    explicit ExpectedPicture(const PixelImage& screen)
    {
        for (size_t p = 0; p < rgb.size(); ++p)
            rgb[p] = screen.rgb[p] / 255.0;
    }
    double& At(int x, int y, int c) { return rgb[(y * WindowWidth + x) * 3 + c]; }

    void Glyph(const Picture& font, int cell, int penX, int penY, Colour colour)
    {
        const double tint[3] = {colour.r, colour.g, colour.b};
        for (int j = 0; j < CellPixels; ++j)
            for (int i = 0; i < CellPixels; ++i) {
                int x = penX + i, y = penY + j;
                if (x < 0 || x >= WindowWidth || y < 0 || y >= WindowHeight)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    double source = tint[c] * CellTexel(font, cell, i, j, c);
                    double& target = At(x, y, c);
                    target = source + target * (1.0 - source);
                }
            }
    }

    // A string by the character grid and the list numbering: byte b, read as signed, names
    // list b - 32 + 128 * set; a name outside the 256 font lists draws nothing and leaves
    // the pen where it is.
    void Text(const Picture& font, int column, int row, const char* text, int set, Colour colour)
    {
        if (set > 1)
            set = 1;
        int penX = PenStep * column, penY = TopPenY - CellPixels * row;
        for (const char* p = text; *p; ++p) {
            int list = static_cast<signed char>(*p) - 32 + 128 * set;
            if (list < 0 || list >= 256)
                continue;
            Glyph(font, list, penX, penY, colour);
            penX += PenStep;
        }
    }
};

struct Mismatch
{
    int count = 0;
    int worst = 0;
    std::string first; // where and what, for the failure message
};

Mismatch Compare(const PixelImage& screen, const ExpectedPicture& expected, int tolerance)
{
    Mismatch result;
    for (int y = 0; y < WindowHeight; ++y)
        for (int x = 0; x < WindowWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                int want =
                    static_cast<int>(expected.rgb[(y * WindowWidth + x) * 3 + c] * 255.0 + 0.5);
                int diff = std::abs(screen.Level(x, y, c) - want);
                result.worst = std::max(result.worst, diff);
                if (diff <= tolerance)
                    continue;
                if (result.count++ < 4) {
                    char line[96];
                    std::snprintf(line, sizeof line, " (%d,%d) channel %d is %d, expected %d;", x,
                                  y, c, screen.Level(x, y, c), want);
                    result.first += line;
                }
            }
    return result;
}

#define EXPECT_PICTURE(screen, expected, tolerance)                                                \
    do {                                                                                           \
        Mismatch mismatch = Compare(screen, expected, tolerance);                                  \
        EXPECT_EQ(mismatch.count, 0)                                                               \
            << "worst difference " << mismatch.worst << ":" << mismatch.first;                     \
    } while (0)

// The smallest rectangle of pixels that differ from a plain fill; empty when none do.
struct Extent
{
    int left = WindowWidth, right = -1, bottom = WindowHeight, top = -1;
};

Extent ChangedExtent(const PixelImage& screen, const PixelImage& before)
{
    Extent extent;
    for (int y = 0; y < WindowHeight; ++y)
        for (int x = 0; x < WindowWidth; ++x)
            for (int c = 0; c < 3; ++c)
                if (screen.Level(x, y, c) != before.Level(x, y, c)) {
                    extent.left = std::min(extent.left, x);
                    extent.right = std::max(extent.right, x);
                    extent.bottom = std::min(extent.bottom, y);
                    extent.top = std::max(extent.top, y);
                }
    return extent;
}

// Clears to a colour with the depth buffer at its nearest, so that anything drawn with the
// depth test on would be hidden, and hands over the state that a frame leaves for the
// overlay: unlit, textured, white, modelview current.
void ClearForOverlay(Colour colour)
{
    glClearColor(static_cast<float>(colour.r), static_cast<float>(colour.g),
                 static_cast<float>(colour.b), 1.0f);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

// Which set-0 glyphs in a colour a grid row shows from a column on, read back by matching
// every pen position against the font picture's cells; trailing spaces dropped. A position
// that matches no glyph reads as NoGlyph.
constexpr char NoGlyph = '\x01';

std::string ReadGlyphRow(const PixelImage& screen, ExpectedPicture picture, const Picture& font,
                         int column, int row, Colour colour)
{
    std::string text;
    int penY = TopPenY - CellPixels * row;
    for (int penX = PenStep * column; penX + PenStep <= WindowWidth; penX += PenStep) {
        int bestCode = NoGlyph, bestDiff = 256;
        for (int code = 32; code < 127; ++code) {
            int worst = 0;
            const double tint[3] = {colour.r, colour.g, colour.b};
            // Only the pen's own advance: the next glyph square overlaps the rest.
            for (int j = 0; j < CellPixels && worst < bestDiff; ++j)
                for (int i = 0; i < PenStep; ++i)
                    for (int c = 0; c < 3; ++c) {
                        double source = tint[c] * CellTexel(font, code - 32, i, j, c);
                        double under = picture.At(penX + i, penY + j, c);
                        int want =
                            static_cast<int>((source + under * (1.0 - source)) * 255.0 + 0.5);
                        worst =
                            std::max(worst, std::abs(screen.Level(penX + i, penY + j, c) - want));
                    }
            if (worst < bestDiff) {
                bestDiff = worst;
                bestCode = code;
            }
        }
        if (bestDiff > BlendTolerance)
            bestCode = NoGlyph;
        else
            picture.Glyph(font, bestCode - 32, penX, penY, colour);
        text += static_cast<char>(bestCode);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// An 800 x 600 render window opened by the program itself, with every box answered.
class font : public GlWindowTest
{
protected:
    Picture picture;

    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        picture = ReadPictureFile(TextureFileNames[FontTextureSlot]);
        ASSERT_EQ(picture.width, PictureSide);
        ASSERT_EQ(picture.height, PictureSide);
        RECT client;
        GetClientRect(MainWindow, &client);
        ASSERT_EQ(client.right, WindowWidth);
        ASSERT_EQ(client.bottom, WindowHeight);
        // The expected pixels are exact to a unit only on 8 bits per channel (a 24-bit screen).
        GLint redBits = 0;
        glGetIntegerv(GL_RED_BITS, &redBits);
        ASSERT_EQ(redBits, 8);
    }
};

struct RateCase
{
    float rate;
    const char* text; // by the number format's rules
};

// The overlay step alone, with a rate set by hand: the text in white on whatever was there,
// in the top 16 rows and from the left edge, one 11-pixel advance per character.
TEST_F(font, FrameRateTextTopLeftInWhite)
{
    static const RateCase cases[] = {
        {59.94f, "59.94"},
        {1111.0f, "1111"},        // the same glyph four times: the advance shows directly
        {12345.0f, "1.235e+004"}, // the longest kind of text
        {0.05f, "5.e-002"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.text);
        ClearForOverlay(Backdrop);
        PixelImage before = ReadWindowPixels(GL_BACK);
        FrameRate = c.rate;
        KeyStateTable[KeySlotHelp] = 0;
        DrawTextOverlay();
        EXPECT_STREQ(FrameRateText, c.text);

        PixelImage screen = ReadWindowPixels(GL_BACK);
        ExpectedPicture expected(Backdrop);
        expected.Text(picture, 0, 0, c.text, 0, White);
        EXPECT_PICTURE(screen, expected, BlendTolerance);

        int glyphs = static_cast<int>(std::strlen(c.text));
        Extent extent = ChangedExtent(screen, before);
        EXPECT_GE(extent.bottom, TopPenY);
        EXPECT_LT(extent.left, PenStep);
        // The last glyph's ink starts within its own advance, and nothing lies past its square.
        EXPECT_GE(extent.right, PenStep * (glyphs - 1));
        EXPECT_LT(extent.right, PenStep * (glyphs - 1) + CellPixels);
    }
}

struct HeldKeysCase
{
    bool lightingOff, texturingOff;
    const char* why;
};

// Through a whole frame, with the camera so close to the right cube's front face that the
// face fills the window and lies nearer in the depth buffer than the overlay's plane (depth
// 0.5; the face 0.15 from the eye is at about 0.33): the text still lies on it, textured,
// whatever L and T do to the cubes. The right cube's face is lit at 0.577 head-on, so white
// glyph squares would show on it. The same frame with the lists out of reach gives the
// scene alone.
TEST_F(font, FrameRateTextDrawnOnTheScene)
{
    static const HeldKeysCase cases[] = {
        {false, false, "the lit, textured face"},
        {false, true, "T held: the face is plain grey, the text still textured"},
        {true, false, "L held: the texture at full brightness"},
    };
    const CameraRecord closeUp = {0.0f, 0.0f, 2.0f, 0.0f, 1.15f};
    auto drawFrame = [&] {
        CameraState = closeUp;
        std::memset(SpinAngles, 0, sizeof SpinAngles);
        SetCursorPos(CursorCentreX, CursorCentreY);
        RenderFrame();
        return ReadWindowPixels(GL_BACK);
    };
    for (const HeldKeysCase& c : cases) {
        SCOPED_TRACE(c.why);
        KeyStateTable[KeySlotLightingOff] = c.lightingOff;
        KeyStateTable[KeySlotTexturingOff] = c.texturingOff;
        PixelImage withText = drawFrame();
        std::string text = FrameRateText;
        float rate = FrameRate;

        uint32_t lists = FontListBase;
        FontListBase += 100000; // names that are no lists: glCallLists draws nothing
        PixelImage sceneOnly = drawFrame();
        FontListBase = lists;

        // The face covers the corner, not too bright for the glyphs to show on it.
        int lit = 0;
        for (int y = TopPenY; y < WindowHeight; ++y)
            for (int x = 0; x < 120; ++x) {
                int sum =
                    sceneOnly.Level(x, y, 0) + sceneOnly.Level(x, y, 1) + sceneOnly.Level(x, y, 2);
                lit += sum > 60 && sum < 3 * 240;
            }
        ASSERT_GT(lit, 120 * 16 * 9 / 10);
        float depth = 1.0f;
        glReadPixels(10, WindowHeight - 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        ASSERT_LT(depth, 0.5f);

        ASSERT_FALSE(text.empty());
        EXPECT_NEAR(std::strtod(text.c_str(), nullptr), rate, rate * 5.0001e-4) << text;
        ExpectedPicture expected(sceneOnly);
        expected.Text(picture, 0, 0, text.c_str(), 0, White);
        EXPECT_PICTURE(withText, expected, BlendTolerance);
        Extent extent = ChangedExtent(withText, sceneOnly);
        EXPECT_GE(extent.bottom, TopPenY);
        EXPECT_LT(extent.right, PenStep * (static_cast<int>(text.size()) - 1) + CellPixels);
    }
}

// The overlay space is 800 x 600 units whatever the viewport: in a 400 x 300 client area
// the text is drawn at half size, in the top 8 rows.
TEST_F(font, OverlayStretchesWithTheViewport)
{
    ClearForOverlay(Backdrop);
    PixelImage before = ReadWindowPixels(GL_BACK);
    ResizeViewport(WindowWidth / 2, WindowHeight / 2);
    PrintText(0, 0, "1111", 0);
    Extent extent = ChangedExtent(ReadWindowPixels(GL_BACK), before);
    EXPECT_GE(extent.bottom, WindowHeight / 2 - CellPixels / 2);
    EXPECT_LT(extent.top, WindowHeight / 2);
    EXPECT_LT(extent.right, (PenStep * 3 + CellPixels) / 2);
    EXPECT_GE(extent.right, PenStep * 3 / 2);
}

// With H held the whole page is drawn below the frame rate; the credit line, whose wording
// is the program's own, is read back from the pixels and must be set-0 glyphs in its tint.
TEST_F(font, HelpPageWhileHHeld)
{
    ClearForOverlay(Backdrop);
    FrameRate = 60.0f;
    KeyStateTable[KeySlotHelp] = 1;
    DrawTextOverlay();
    PixelImage screen = ReadWindowPixels(GL_BACK);

    ExpectedPicture expected(Backdrop);
    expected.Text(picture, 0, 0, "60.", 0, White);
    for (const Expected::HelpLine& line : Expected::HelpPage) {
        const Colour colour = {line.red, line.green, line.blue};
        std::string text = line.text ? line.text : "";
        if (!line.text) {
            text = ReadGlyphRow(screen, expected, picture, line.column, line.row, colour);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find(NoGlyph), std::string::npos) << text;
            EXPECT_NE(text[0], ' ') << "the credit line starts at column " << line.column;
        }
        expected.Text(picture, line.column, line.row, text.c_str(), line.set, colour);
    }
    EXPECT_PICTURE(screen, expected, BlendTolerance);

    // The page ends in white, which the next frame's text relies on.
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);

    // Released, the page is gone with the next overlay.
    ClearForOverlay(Backdrop);
    KeyStateTable[KeySlotHelp] = 0;
    DrawTextOverlay();
    ExpectedPicture rateOnly(Backdrop);
    rateOnly.Text(picture, 0, 0, "60.", 0, White);
    EXPECT_PICTURE(ReadWindowPixels(GL_BACK), rateOnly, BlendTolerance);
}

struct PrintCase
{
    int column, row;
    const char* text;
    int set;
    const char* why;
};

// Glyph sets and bytes outside plain ASCII, by the list numbering; each drawn alone.
TEST_F(font, PrintTextSetsAndBytes)
{
    static const PrintCase cases[] = {
        {2, 5, "Lg", 0, "set 0: the upper half of the picture"},
        {2, 5, "Lg", 1, "set 1: the lower half"},
        {2, 5, "Lg", 2, "a set above 1 counts as 1"},
        {2, 5, "Lg", 7, "and so does any larger one"},
        {2, 5, "Lg", -1, "a negative set names no font list: nothing"},
        {0, 37, "bottom", 0, "row 37 is cut by the bottom edge"},
        {-3, 1, "Off the edge", 0, "a negative column starts left of the window"},
        {3, -1, "above", 0, "row -1 lies above the top edge: nothing"},
        {70, 1, "runs off", 0, "no wrapping at the right edge"},
        {4, 2,
         "\xC1"
         "A",
         0, "a high byte in set 0 draws nothing and keeps the pen"},
        {4, 2,
         "\xC1\x80"
         "A",
         1, "in set 1, 0xC1 is set 0's A and 0x80 nothing"},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.why);
        ClearForOverlay(Backdrop);
        PrintText(c.column, c.row, c.text, c.set);
        ExpectedPicture expected(Backdrop);
        expected.Text(picture, c.column, c.row, c.text, c.set, White);
        EXPECT_PICTURE(ReadWindowPixels(GL_BACK), expected, BlendTolerance);
    }

    // The two sets really draw different glyphs here, and 2 draws exactly like 1.
    ClearForOverlay(Backdrop);
    PrintText(2, 5, "Lg", 0);
    PixelImage set0 = ReadWindowPixels(GL_BACK);
    ClearForOverlay(Backdrop);
    PrintText(2, 5, "Lg", 1);
    PixelImage set1 = ReadWindowPixels(GL_BACK);
    ClearForOverlay(Backdrop);
    PrintText(2, 5, "Lg", 2);
    PixelImage set2 = ReadWindowPixels(GL_BACK);
    EXPECT_NE(set0.rgb, set1.rgb);
    EXPECT_EQ(set1.rgb, set2.rgb);
}

struct StateCase
{
    GLenum matrixMode;
    bool blend;
    GLenum blendSource, blendTarget;
    bool depthTest;
    bool lighting;
    const char* text;
    const char* why;
};

// PrintText sets its blend, texture, depth and matrix state, whatever it finds, and leaves
// the matrices as they were, modelview selected, blending off and depth testing on.
TEST_F(font, PrintTextLeavesTheStateItPromises)
{
    static const StateCase cases[] = {
        {GL_PROJECTION, true, GL_ONE, GL_ZERO, false, false, "Hi", "the opposite of every setting"},
        {GL_MODELVIEW, false, GL_ZERO, GL_ONE, true, false, "Hi", "the frame's own settings"},
        {GL_PROJECTION, true, GL_ONE, GL_ONE, false, true, "", "an empty string changes state too"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.why);
        ClearForOverlay(Backdrop);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-3, 5, -2, 7, -1, 9);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1.5f, -2.0f, -6.0f);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        glBindTexture(GL_TEXTURE_2D, TextureTable[CubeTextureSlot]);
        glBlendFunc(c.blendSource, c.blendTarget);
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        c.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        glColor3f(1.0f, 1.0f, 1.0f);
        glMatrixMode(c.matrixMode);

        float projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        GLint projectionDepth, modelviewDepth;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
        PixelImage before = ReadWindowPixels(GL_BACK);

        PrintText(3, 2, c.text, 0);

        GLint mode, bound, source, target, depth;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        float projectionAfter[16], modelviewAfter[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
        EXPECT_EQ(std::memcmp(projection, projectionAfter, sizeof projection), 0);
        EXPECT_EQ(std::memcmp(modelview, modelviewAfter, sizeof modelview), 0);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, modelviewDepth);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &target);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_EQ(target, GL_ONE_MINUS_SRC_COLOR);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<uint32_t>(bound), TextureTable[FontTextureSlot]);
        // It sets no colour and leaves lighting and texturing to the caller.
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lighting);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0], 1.0f);

        PixelImage screen = ReadWindowPixels(GL_BACK);
        if (c.text[0] == '\0') {
            EXPECT_EQ(screen.rgb, before.rgb) << "an empty string draws nothing";
        } else if (!c.lighting) {
            // The text lands in its grid cell whatever the matrices held before.
            ExpectedPicture expected(Backdrop);
            expected.Text(picture, 3, 2, c.text, 0, White);
            EXPECT_PICTURE(screen, expected, BlendTolerance);
        }
    }
}

// A texture whose every texel names itself: red its column, green its row from the bottom
// of the uploaded block, blue full. Drawn without filtering, a pixel tells which texel it
// shows, and so which texture coordinates the list gave its corners.
GLuint MakeCoordinateTexture()
{
    std::vector<unsigned char> texels(PictureSide * PictureSide * 3);
    for (int y = 0; y < PictureSide; ++y)
        for (int x = 0; x < PictureSide; ++x) {
            unsigned char* texel = &texels[(y * PictureSide + x) * 3];
            texel[0] = static_cast<unsigned char>(x);
            texel[1] = static_cast<unsigned char>(y);
            texel[2] = 255;
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, PictureSide, PictureSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());
    return name;
}

void ExpectAllFontLists(bool exist)
{
    int found = 0;
    for (uint32_t k = 0; k < FontCellCount; ++k)
        found += glIsList(FontListBase + k) == GL_TRUE;
    EXPECT_EQ(found, exist ? FontCellCount : 0);
}

constexpr int GridSpacing = 20; // glyph squares of the list test, 4 pixels apart

// Every list, called on its own at a spot of a 16 x 16 grid: a 16 x 16 square from the pen
// showing exactly its cell of the picture, upright, with the texture bound outside the list,
// and the pen moved 11 units right.
TEST_F(font, ListsDrawTheirCellAndAdvanceThePen)
{
    ASSERT_NE(FontListBase, 0u);
    ExpectAllFontLists(true);
    EXPECT_FALSE(glIsList(FontListBase + FontCellCount));
    EXPECT_FALSE(glIsList(FontListBase - 1));

    ClearForOverlay({0, 0, 0});
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    GLuint coordinates = MakeCoordinateTexture();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, OverlayWidth, 0, OverlayHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    int wrongAdvance = 0;
    for (int k = 0; k < FontCellCount; ++k) {
        float penX = static_cast<float>(GridSpacing * (k % 16) + 4);
        float penY = static_cast<float>(GridSpacing * (k / 16) + 4);
        glLoadIdentity();
        glTranslatef(penX, penY, 0.0f);
        glCallList(FontListBase + k);
        float after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        if (after[12] != penX + PenStep || after[13] != penY || after[14] != 0.0f)
            ++wrongAdvance;
    }
    EXPECT_EQ(wrongAdvance, 0);
    GLint bound;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), coordinates) << "a list bound a texture";

    PixelImage screen = ReadWindowPixels(GL_BACK);
    int wrongPixels = 0;
    std::string first;
    for (int k = 0; k < FontCellCount; ++k) {
        int penX = GridSpacing * (k % 16) + 4, penY = GridSpacing * (k / 16) + 4;
        for (int j = -4; j < GridSpacing - 4; ++j)
            for (int i = -4; i < GridSpacing - 4; ++i) {
                bool inside = i >= 0 && i < CellPixels && j >= 0 && j < CellPixels;
                // Cell k's texel: its column from the left, its picture row from the top,
                // which is texture row 255 - row.
                int want[3] = {0, 0, 0};
                if (inside) {
                    want[0] = k % 16 * CellPixels + i;
                    want[1] = PictureSide - 1 - (k / 16 * CellPixels + CellPixels - 1 - j);
                    want[2] = 255;
                }
                for (int c = 0; c < 3; ++c)
                    if (screen.Level(penX + i, penY + j, c) != want[c] && wrongPixels++ == 0)
                        first = "list " + std::to_string(k) + " at (" + std::to_string(i) + "," +
                                std::to_string(j) + ")";
            }
    }
    EXPECT_EQ(wrongPixels, 0) << first;
    glDeleteTextures(1, &coordinates);
}

// Without 256 free names nothing is compiled: name 0 is not a base, and lists made from it
// would take names nobody reserved. The same build in the same context then makes them all.
TEST_F(font, NoNamesForTheListsBuildsNone)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    Spy.failGenLists = 1;
    EXPECT_EQ(BuildFontLists(), 0);
    EXPECT_EQ(Spy.failGenLists, 0) << "the build never asked for names";
    EXPECT_EQ(FontListBase, 0u);
    int found = 0;
    for (GLuint name = 1; name <= FontCellCount; ++name)
        found += glIsList(name) == GL_TRUE;
    EXPECT_EQ(found, 0);

    EXPECT_EQ(BuildFontLists(), 1);
    EXPECT_NE(FontListBase, 0u);
    ExpectAllFontLists(true);
}

// The lists belong to the context: deleted with it and built again in the new one, as an F1
// switch closes and reopens the window.
TEST_F(font, ReopeningRebuildsTheLists)
{
    ExpectAllFontLists(true);
    DeleteFontLists();
    ExpectAllFontLists(false);
    EXPECT_EQ(BuildFontLists(), 1);
    ExpectAllFontLists(true);

    CloseRenderWindow();
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    EXPECT_TRUE(Spy.boxes.empty());
    ExpectAllFontLists(true);

    ClearForOverlay(Backdrop);
    FrameRate = 59.94f;
    KeyStateTable[KeySlotHelp] = 0;
    DrawTextOverlay();
    ExpectedPicture expected(Backdrop);
    expected.Text(picture, 0, 0, "59.94", 0, White);
    EXPECT_PICTURE(ReadWindowPixels(GL_BACK), expected, BlendTolerance);
}

} // namespace
