#include "render/render_state.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/render_window.h"
#include "render/textures.h"
#include "state/screen_geometry.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/platform_spy.h"

namespace {

struct PerspectiveCall
{
    double fovy, aspect, zNear, zFar;
};
std::vector<PerspectiveCall> PerspectiveCalls;
void(APIENTRY* RealGluPerspective)(GLdouble, GLdouble, GLdouble, GLdouble);

void APIENTRY RecordGluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    PerspectiveCalls.push_back({fovy, aspect, zNear, zFar});
    RealGluPerspective(fovy, aspect, zNear, zFar);
}

class RenderStateTest : public GlWindowTest
{};

// Each size in turn on one context, so that every row starts from the last row's matrices.
TEST_F(RenderStateTest, ProjectionIsTheFixedPerspectiveOfTheClientSize)
{
    RealGluPerspective = PatchImportAs("glu32.dll", "gluPerspective", &RecordGluPerspective);
    ASSERT_NE(RealGluPerspective, nullptr);

    struct Row
    {
        int width, height;
        int viewportHeight; // a height of 0 counts as 1
        double aspect;
    };
    const Row rows[] = {
        {WindowWidth, WindowHeight, WindowHeight, 800.0 / 600.0},
        {640, 480, 480, 640.0 / 480.0},
        {300, 700, 700, 300.0 / 700.0},
        {800, 0, 1, 800.0}, // a minimised window
        // GLU refuses an aspect of 0 and multiplies nothing in: the identity just loaded stays.
        {0, 0, 1, 0.0},
        {1, 1, 1, 1.0}, // the next real size gives the full projection again
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        PerspectiveCalls.clear();
        // Leave another mode current and the modelview moved: both must be set back.
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1.0f, 2.0f, 3.0f);
        glMatrixMode(GL_TEXTURE);

        ResizeViewport(row.width, row.height);

        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], row.width);
        EXPECT_EQ(viewport[3], row.viewportHeight);

        ASSERT_EQ(PerspectiveCalls.size(), 1u);
        EXPECT_EQ(PerspectiveCalls[0].fovy, ExpectedFieldOfView);
        EXPECT_EQ(PerspectiveCalls[0].aspect, row.aspect);
        EXPECT_EQ(PerspectiveCalls[0].zNear, NearPlaneAsPassed);
        EXPECT_EQ(PerspectiveCalls[0].zFar, ExpectedFarPlane);

        // The projection matrix is loaded fresh, not multiplied onto the last one.
        Matrix4 projection = row.aspect == 0.0
                                 ? IdentityMatrix()
                                 : PerspectiveMatrix(ExpectedFieldOfView, row.aspect,
                                                     NearPlaneAsPassed, ExpectedFarPlane);
        EXPECT_TRUE(MatricesNear(ReadMatrix(GL_PROJECTION_MATRIX), projection, 2e-6));
        EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), IdentityMatrix(), 0.0));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

// A square of side 0.8 facing the viewer, centred on (x, y) at depth z of eye space, scaled
// with its distance so that every depth covers the same pixels; one normal per corner, in
// the order bottom left, bottom right, top right, top left. Every corner samples the one
// texture point (s, t).
struct Normal
{
    float x, y, z;
};
void DrawSquare(double x, double y, double z, const Normal (&normals)[4], float s = 0.5f,
                float t = 0.5f)
{
    const double half = 0.4 * z / -5.0;
    x *= z / -5.0;
    y *= z / -5.0;
    const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glNormal3f(normals[i].x, normals[i].y, normals[i].z);
        glTexCoord2f(s, t);
        glVertex3d(x + corners[i][0], y + corners[i][1], z);
    }
    glEnd();
}

void DrawSquare(double x, double y, double z, Normal normal)
{
    DrawSquare(x, y, z, {normal, normal, normal, normal});
}

// Where the point (x, y) of a square at depth -5 lands on the screen, with the projection the
// program must set and the identity modelview it leaves.
WindowPoint OnScreen(double x, double y)
{
    Matrix4 projection = PerspectiveMatrix(ExpectedFieldOfView, double(WindowWidth) / WindowHeight,
                                           NearPlaneAsPassed, ExpectedFarPlane);
    return ProjectToWindow(projection, x, y, -5.0);
}

// A texel of the cube picture in the middle of a patch of its own colour, with three
// channels that differ from each other and from black and white.
bool FindColouredTexel(const Picture& picture, int* column, int* row)
{
    for (int y = 2; y + 2 < picture.height; ++y)
        for (int x = 2; x + 2 < picture.width; ++x) {
            Rgb texel = picture.Texel(x, y);
            bool even = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    even = even && picture.Texel(x + dx, y + dy) == texel;
            int channels[3] = {texel.r, texel.g, texel.b};
            bool coloured = true;
            for (int c = 0; c < 3; ++c)
                coloured = coloured && channels[c] >= 40 && channels[c] <= 215 &&
                           std::abs(channels[c] - channels[(c + 1) % 3]) >= 30;
            if (even && coloured) {
                *column = x;
                *row = y;
                return true;
            }
        }
    return false;
}

// What InitRenderState sets, seen in what the test then draws itself on a context that saw
// nothing else: texturing on and lighting off as it leaves them, then under the lighting the
// scene switches on, the light from the viewer and its share by the angle of the normal,
// interpolated across a face, and depth testing that keeps the nearer of two squares and
// lets one drawn again at the same depth through.
TEST_F(RenderStateTest, WhatInitRenderStateSetsShowsInThePicture)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    ResizeViewport(WindowWidth, WindowHeight);
    ASSERT_EQ(InitRenderState(), 1);
    EXPECT_TRUE(Spy.boxes.empty());
    Picture picture = ReadPictureFile(TextureFileNames[CubeTextureSlot]);
    int column = 0, row = 0;
    ASSERT_TRUE(FindColouredTexel(picture, &column, &row));
    const Rgb texel = picture.Texel(column, row);
    const Normal towardsViewer = {0, 0, 1};

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // As the state is left: the colour modulates the texture, and no light is reckoned.
    glColor3f(0.25f, 0.5f, 0.75f);
    glBindTexture(GL_TEXTURE_2D, TextureTable[CubeTextureSlot]);
    DrawSquare(-2.0, 1.0, -5.0, {towardsViewer, towardsViewer, towardsViewer, towardsViewer},
               float((column + 0.5) / picture.width), float((row + 0.5) / picture.height));

    // Lit and untextured: white light on a white material, so each level is 255 times the
    // cosine between the normal and the line of sight, and nothing more.
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const double sin60 = std::sqrt(3.0) / 2.0;
    struct LitRow
    {
        const char* name;
        double x, y;
        Normal normal;
        int level;
    };
    const LitRow lit[] = {
        {"facing the viewer", -1.0, 1.0, towardsViewer, 255},
        {"turned 60 degrees about y", 0.0, 1.0, {float(sin60), 0.0f, 0.5f}, 128},
        {"turned 60 degrees about x", 1.0, 1.0, {0.0f, float(-sin60), 0.5f}, 128},
        {"turned 37 degrees about y", 2.0, 1.0, {-0.6f, 0.0f, 0.8f}, 204},
        {"edge on: no ambient light", -2.0, 0.0, {1.0f, 0.0f, 0.0f}, 0},
        {"turned away", -1.0, 0.0, {0.0f, 0.0f, -1.0f}, 0},
    };
    for (const LitRow& square : lit)
        DrawSquare(square.x, square.y, -5.0, square.normal);
    // Lit head-on at the left edge, edge on at the right: smooth shading runs between.
    const Normal edgeOn = {1, 0, 0};
    DrawSquare(0.0, 0.0, -5.0, {towardsViewer, edgeOn, edgeOn, towardsViewer});

    // Unlit squares of one colour each, to see which one the depth test keeps.
    glDisable(GL_LIGHTING);
    const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    glColor3fv(red);
    DrawSquare(1.0, 0.0, -95.0, towardsViewer); // near the far plane, still nearer than the clear
    glColor3fv(red);
    DrawSquare(2.0, 0.0, -5.0, towardsViewer);
    glColor3fv(green);
    DrawSquare(2.0, 0.0, -5.0, towardsViewer); // the same depth again passes
    glColor3fv(blue);
    DrawSquare(2.0, 0.0, -6.0, towardsViewer); // behind: hidden

    PixelImage pixels = ReadWindowPixels(GL_BACK);
    auto expectNear = [&](double x, double y, Rgb want, const char* name, int spread = 0) {
        // One step more for the lit levels' rounding, and SPREAD for a pixel's offset from
        // the point on a gradient.
        const int tolerance = ColourTolerance() + 1 + spread;
        WindowPoint at = OnScreen(x, y);
        Rgb seen = pixels.At(int(at.x), int(at.y));
        EXPECT_TRUE(std::abs(seen.r - want.r) <= tolerance &&
                    std::abs(seen.g - want.g) <= tolerance &&
                    std::abs(seen.b - want.b) <= tolerance)
            << name << ": seen " << seen << ", expected " << want;
    };
    expectNear(-2.0, 1.0,
               {int(std::lround(texel.r * 0.25)), int(std::lround(texel.g * 0.5)),
                int(std::lround(texel.b * 0.75))},
               "textured, unlit");
    for (const LitRow& square : lit)
        expectNear(square.x, square.y, {square.level, square.level, square.level}, square.name);
    const int gradientStep = 3; // 255 levels over some 116 pixels
    expectNear(-0.2, 0.0, {191, 191, 191}, "a quarter across the shaded square", gradientStep);
    expectNear(0.2, 0.0, {64, 64, 64}, "three quarters across the shaded square", gradientStep);
    expectNear(1.0, 0.0, {255, 0, 0}, "far square");
    expectNear(2.0, 0.0, {0, 255, 0}, "squares of one depth");
    expectNear(0.0, -1.5, {0, 0, 0}, "the clear colour");

    // Neither shows in an RGB picture on this driver, which always corrects perspective: the
    // alpha of the clear colour and the hint.
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 0.5f);
    GLint hint = 0;
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    EXPECT_EQ(hint, GL_NICEST);
}

struct TexParameterCall
{
    GLenum target, name;
    GLint value;
};
std::vector<TexParameterCall> TexParameterCalls;
void(APIENTRY* RealGlTexParameteri)(GLenum, GLenum, GLint);

void APIENTRY RecordGlTexParameteri(GLenum target, GLenum name, GLint value)
{
    TexParameterCalls.push_back({target, name, value});
    RealGlTexParameteri(target, name, value);
}

// What the loading sets for each texture: both filters linear, and nothing else, so the wrap
// modes stay OpenGL's initial ones. One level, the picture's own size, three components.
TEST_F(RenderStateTest, EachTextureGetsLinearFiltersAndOneLevel)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    RealGlTexParameteri = PatchImportAs("opengl32.dll", "glTexParameteri", &RecordGlTexParameteri);
    ASSERT_NE(RealGlTexParameteri, nullptr);
    TexParameterCalls.clear();
    ResizeViewport(WindowWidth, WindowHeight);
    ASSERT_EQ(InitRenderState(), 1);

    ASSERT_EQ(TexParameterCalls.size(), 2u * TextureCount);
    for (size_t i = 0; i < TexParameterCalls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TexParameterCalls[i].target, GLenum(GL_TEXTURE_2D));
        EXPECT_EQ(TexParameterCalls[i].name,
                  GLenum(i % 2 == 0 ? GL_TEXTURE_MIN_FILTER : GL_TEXTURE_MAG_FILTER));
        EXPECT_EQ(TexParameterCalls[i].value, GL_LINEAR);
    }
    ASSERT_NE(TextureTable[0], TextureTable[1]);
    for (int slot = 0; slot < TextureCount; ++slot) {
        SCOPED_TRACE(TextureFileNames[slot]);
        Picture picture = ReadPictureFile(TextureFileNames[slot]);
        ASSERT_GT(picture.width, 0);
        ASSERT_TRUE(glIsTexture(TextureTable[slot]));
        glBindTexture(GL_TEXTURE_2D, TextureTable[slot]);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, picture.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
        EXPECT_EQ(value, picture.height);
        // Three components: the legacy count 3 reads back as itself or as GL_RGB.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
        EXPECT_TRUE(value == 3 || value == GL_RGB) << value;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, 0) << "no mipmaps";
    }
}

// With a data file missing nothing of the state is set: what the program enables stays off.
TEST_F(RenderStateTest, FailedTextureLoadSetsNoState)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    directory.CopyFromRepository(TextureFileNames[FontTextureSlot]);
    ResizeViewport(WindowWidth, WindowHeight);

    EXPECT_EQ(InitRenderState(), 0);

    ASSERT_EQ(Spy.boxes.size(), 1u);
    EXPECT_EQ(Spy.boxes[0].caption, TextureFileNames[CubeTextureSlot]);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // The font texture that did load stays made in the context.
    EXPECT_TRUE(glIsTexture(TextureTable[FontTextureSlot]));
}

} // namespace
