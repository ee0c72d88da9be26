#include "render/render_state.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/render_window.h"
#include "motion/screen_geometry.h"
#include "render/textures.h"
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

float Component(GLenum light, GLenum what, int i)
{
    float values[4] = {};
    glGetLightfv(light, what, values);
    return values[i];
}

TEST_F(RenderStateTest, ProjectionIsTheFixedPerspectiveOfTheClientSize)
{
    RealGluPerspective = PatchImportAs("glu32.dll", "gluPerspective", &RecordGluPerspective);
    ASSERT_NE(RealGluPerspective, nullptr);

    struct Row
    {
        int width, height;
        int viewportHeight; // a height of 0 counts as 1
    };
    const Row rows[] = {
        {WindowWidth, WindowHeight, WindowHeight},
        {640, 480, 480},
        {300, 700, 700},
        {800, 0, 1}, // a minimised window: aspect 800
        {1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        PerspectiveCalls.clear();
        // Leave another mode current and the modelview moved: both must be set back.
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1.0f, 2.0f, 3.0f);
        glMatrixMode(GL_TEXTURE);

        ResizeViewport(row.width, row.height);

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], row.width);
        EXPECT_EQ(viewport[3], row.viewportHeight);

        double aspect = static_cast<double>(row.width) / row.viewportHeight;
        ASSERT_EQ(PerspectiveCalls.size(), 1u);
        EXPECT_EQ(PerspectiveCalls[0].fovy, ExpectedFieldOfView);
        EXPECT_EQ(PerspectiveCalls[0].aspect, aspect);
        EXPECT_EQ(PerspectiveCalls[0].zNear, NearPlaneAsPassed);
        EXPECT_EQ(PerspectiveCalls[0].zFar, ExpectedFarPlane);

        // The projection matrix is loaded fresh, not multiplied onto the last one.
        EXPECT_TRUE(MatricesNear(
            ReadMatrix(GL_PROJECTION_MATRIX),
            PerspectiveMatrix(ExpectedFieldOfView, aspect, NearPlaneAsPassed, ExpectedFarPlane),
            2e-6));
        EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), IdentityMatrix(), 0.0));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

TEST_F(RenderStateTest, EmptyClientAreaPassesAnAspectOfZero)
{
    RealGluPerspective = PatchImportAs("glu32.dll", "gluPerspective", &RecordGluPerspective);
    ASSERT_NE(RealGluPerspective, nullptr);
    PerspectiveCalls.clear();

    ResizeViewport(0, 0);

    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 0);
    EXPECT_EQ(viewport[3], 1);
    ASSERT_EQ(PerspectiveCalls.size(), 1u);
    EXPECT_EQ(PerspectiveCalls[0].aspect, 0.0);
    EXPECT_EQ(PerspectiveCalls[0].fovy, ExpectedFieldOfView);
    // GLU refuses an aspect of 0 and multiplies nothing in: the identity just loaded stays.
    EXPECT_TRUE(MatricesNear(ReadMatrix(GL_PROJECTION_MATRIX), IdentityMatrix(), 0.0));
    EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX), IdentityMatrix(), 0.0));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // The next real size gives the full projection again.
    ResizeViewport(WindowWidth, WindowHeight);
    EXPECT_TRUE(
        MatricesNear(ReadMatrix(GL_PROJECTION_MATRIX),
                     PerspectiveMatrix(ExpectedFieldOfView, double(WindowWidth) / WindowHeight,
                                       NearPlaneAsPassed, ExpectedFarPlane),
                     2e-6));
}

// Read back from a context that saw nothing but ResizeViewport and InitRenderState.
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
    // Lighting is the scene's to switch on; the rest stays off for the whole run.
    for (GLenum off :
         {GLenum(GL_LIGHTING), GLenum(GL_BLEND), GLenum(GL_COLOR_MATERIAL), GLenum(GL_NORMALIZE),
          GLenum(GL_CULL_FACE), GLenum(GL_FOG), GLenum(GL_LIGHT1)})
        EXPECT_FALSE(glIsEnabled(off)) << "0x" << std::hex << off;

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

    // What keeps OpenGL's initial values: no ambient share of light 0, no highlight, no glow.
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, values);
    ExpectFloats(GL_AMBIENT, values, {0.0f, 0.0f, 0.0f, 1.0f}, "light ambient");
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, values);
    ExpectFloats(GL_SPECULAR, values, {0.0f, 0.0f, 0.0f, 1.0f}, "material specular");
    glGetMaterialfv(GL_FRONT, GL_EMISSION, values);
    ExpectFloats(GL_EMISSION, values, {0.0f, 0.0f, 0.0f, 1.0f}, "material emission");
    glGetMaterialfv(GL_FRONT, GL_SHININESS, values);
    EXPECT_EQ(values[0], 0.0f);
    // Only the front material is set: the back keeps its initial grey.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, values);
    EXPECT_FLOAT_EQ(values[0], 0.8f);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &value);
    EXPECT_EQ(value, GL_FALSE);
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &value);
    EXPECT_EQ(value, GL_FALSE);
    EXPECT_EQ(Component(GL_LIGHT0, GL_SPOT_CUTOFF, 0), 180.0f);
    EXPECT_EQ(Component(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0), 1.0f);

    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);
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
        Picture picture = DecodePictureFile(TextureFileNames[slot]);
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

// With a data file missing nothing of the state is set: OpenGL's initial values remain.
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
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_DONT_CARE);
    float values[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, values);
    ExpectFloats(GL_COLOR_CLEAR_VALUE, values, {0.0f, 0.0f, 0.0f, 0.0f}, "clear colour");
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, values);
    ExpectFloats(GL_LIGHT_MODEL_AMBIENT, values, {0.2f, 0.2f, 0.2f, 1.0f}, "model ambient");
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, values);
    ExpectFloats(GL_DIFFUSE, values, {0.8f, 0.8f, 0.8f, 1.0f}, "material diffuse");
    // The font texture that did load stays made in the context.
    EXPECT_TRUE(glIsTexture(TextureTable[FontTextureSlot]));
}

} // namespace
