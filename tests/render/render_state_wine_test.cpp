#include "render/render_state.h"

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

void ExpectFloats(GLenum what, const float (&values)[4], const float (&expected)[4],
                  const char* name)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], expected[i]) << name << " [" << i << "] of 0x" << std::hex << what;
}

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

// Read back from a context that saw nothing but ResizeViewport and InitRenderState: what the
// program sets, and lighting still off, which the scene switches on around the cubes. How
// the state looks is the scene's tests' to show: lit faces of exactly the picture's colours
// mean no ambient share, no highlight and no glow.
TEST_F(RenderStateTest, InitRenderStateSetsTheStateEveryFrameReliesOn)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    ResizeViewport(WindowWidth, WindowHeight);
    ASSERT_EQ(InitRenderState(), 1);
    EXPECT_TRUE(Spy.boxes.empty());

    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    GLint value = 0;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), IdentityMatrix(), 0.0));

    float values[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, values);
    ExpectFloats(GL_COLOR_CLEAR_VALUE, values, {0.0f, 0.0f, 0.0f, 0.5f}, "clear colour");
    double depth = 0.0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0);

    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, values);
    ExpectFloats(GL_LIGHT_MODEL_AMBIENT, values, {0.0f, 0.0f, 0.0f, 1.0f}, "model ambient");
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, values);
    ExpectFloats(GL_DIFFUSE, values, {1.0f, 1.0f, 1.0f, 1.0f}, "light diffuse");
    // Given under the identity: in eye space the light comes from +z, behind the viewer.
    glGetLightfv(GL_LIGHT0, GL_POSITION, values);
    ExpectFloats(GL_POSITION, values, {0.0f, 0.0f, 1.0f, 0.0f}, "light position");
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, values);
    ExpectFloats(GL_AMBIENT, values, {1.0f, 1.0f, 1.0f, 1.0f}, "material ambient");
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, values);
    ExpectFloats(GL_DIFFUSE, values, {1.0f, 1.0f, 1.0f, 1.0f}, "material diffuse");
}

TEST_F(RenderStateTest, BothTexturesAreLinearSingleLevelRepeatingTextures)
{
    FreshContext fresh;
    ASSERT_TRUE(fresh.Current());
    ResizeViewport(WindowWidth, WindowHeight);
    ASSERT_EQ(InitRenderState(), 1);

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
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_REPEAT);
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
