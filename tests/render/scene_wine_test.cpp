#include "render/scene.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/render_window.h"
#include "app/window_proc.h"
#include "motion/camera.h"
#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"
#include "state/screen_geometry.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/platform_spy.h"

namespace {

// The right cube's corner normals are 0.577 along each axis: seen head-on, a face gets that
// share of the light.
constexpr double SmoothFaceBrightness = 0.577;

// Each face of the cube as the table of corners lays the picture on it: the point of
// texture coordinate (s, t) lies at origin + s * sEdge + t * tEdge.
struct FaceFrame
{
    const char* name;
    double origin[3]; // the corner with (s, t) = (0, 0)
    double sEdge[3];  // to the corner with (1, 0)
    double tEdge[3];  // to the corner with (0, 1)
};
const FaceFrame Front = {"front", {-1, -1, 1}, {2, 0, 0}, {0, 2, 0}};
const FaceFrame Back = {"back", {1, -1, -1}, {-2, 0, 0}, {0, 2, 0}};
const FaceFrame Top = {"top", {-1, 1, 1}, {2, 0, 0}, {0, 0, -2}};
const FaceFrame Bottom = {"bottom", {1, -1, 1}, {-2, 0, 0}, {0, 0, -2}};
const FaceFrame Right = {"right", {1, -1, 1}, {0, 0, -2}, {0, 2, 0}};
const FaceFrame Left = {"left", {-1, -1, -1}, {0, 0, 2}, {0, 2, 0}};

Matrix4 Projection()
{
    return PerspectiveMatrix(ExpectedFieldOfView, double(WindowWidth) / WindowHeight,
                             NearPlaneAsPassed, ExpectedFarPlane);
}

// The camera at its start: 7 units out on +z, looking along -z.
Matrix4 StartView()
{
    return ViewMatrix({0, 0, 0, 0, 7});
}

// A cube at x = centreX turned by the spin angles, z first, then y, then x.
Matrix4 CubeModel(double centreX, double spinX, double spinY, double spinZ)
{
    return TranslationMatrix(centreX, 0, 0) * RotationMatrix(spinX, 1, 0, 0) *
           RotationMatrix(spinY, 0, 1, 0) * RotationMatrix(spinZ, 0, 0, 1);
}

using ExpectedColour = std::function<Rgb(const Rgb& texel)>;

ExpectedColour Textured(double brightness)
{
    return [brightness](const Rgb& texel) {
        return Rgb{int(std::lround(texel.r * brightness)), int(std::lround(texel.g * brightness)),
                   int(std::lround(texel.b * brightness))};
    };
}

ExpectedColour White(double brightness)
{
    return [brightness](const Rgb&) {
        int level = int(std::lround(255 * brightness));
        return Rgb{level, level, level};
    };
}

// True when the picture holds one colour all around the texel, so that linear filtering
// and a pixel's offset from the exact point cannot change what the screen shows there.
bool EvenAround(const Picture& picture, int column, int row)
{
    const int reach = 2;
    if (column < reach || row < reach || column >= picture.width - reach ||
        row >= picture.height - reach)
        return false;
    Rgb centre = picture.Texel(column, row);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (!(picture.Texel(column + dx, row + dy) == centre))
                return false;
    return true;
}

struct FaceCheck
{
    int samples = 0;
    std::set<std::tuple<int, int, int>> colours; // distinct texel colours sampled
    std::vector<std::string> mismatches;
};

// Looks at the screen where each even texel of the picture should land on the face.
FaceCheck CheckFace(const PixelImage& pixels, const Picture& picture, const Matrix4& mvp,
                    const FaceFrame& face, const ExpectedColour& expected)
{
    const int tolerance = ColourTolerance();
    const int step = 8;
    FaceCheck check;
    for (int row = step / 2; row < picture.height; row += step) {
        for (int column = step / 2; column < picture.width; column += step) {
            if (!EvenAround(picture, column, row))
                continue;
            double s = (column + 0.5) / picture.width;
            double t = (row + 0.5) / picture.height;
            double point[3];
            for (int axis = 0; axis < 3; ++axis)
                point[axis] = face.origin[axis] + s * face.sEdge[axis] + t * face.tEdge[axis];
            WindowPoint at = ProjectToWindow(mvp, point[0], point[1], point[2]);
            int x = int(std::floor(at.x));
            int y = int(std::floor(at.y));
            if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
                continue;
            Rgb texel = picture.Texel(column, row);
            Rgb want = expected(texel);
            Rgb seen = pixels.At(x, y);
            ++check.samples;
            check.colours.insert({texel.r, texel.g, texel.b});
            if (std::abs(seen.r - want.r) > tolerance || std::abs(seen.g - want.g) > tolerance ||
                std::abs(seen.b - want.b) > tolerance) {
                std::ostringstream text;
                text << "texel (" << column << ", " << row << ") at pixel (" << x << ", " << y
                     << "): seen " << seen << ", expected " << want;
                check.mismatches.push_back(text.str());
            }
        }
    }
    return check;
}

::testing::AssertionResult FaceShows(const PixelImage& pixels, const Picture& picture,
                                     const Matrix4& mvp, const FaceFrame& face,
                                     const ExpectedColour& expected)
{
    FaceCheck check = CheckFace(pixels, picture, mvp, face, expected);
    // Enough points, and of several colours, that a wrong picture cannot pass by chance.
    if (check.samples < 100 || check.colours.size() < 3)
        return ::testing::AssertionFailure()
               << face.name << ": only " << check.samples << " points of " << check.colours.size()
               << " colours on screen";
    if (check.mismatches.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << face.name << ": " << check.mismatches.size() << " of " << check.samples
            << " points differ";
    for (size_t i = 0; i < check.mismatches.size() && i < 8; ++i)
        failure << "\n  " << check.mismatches[i];
    return failure;
}

class SceneTest : public GlWindowTest
{
protected:
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        picture = ReadPictureFile(TextureFileNames[CubeTextureSlot]);
        ASSERT_EQ(picture.width, 256);
        ASSERT_EQ(picture.height, 256);
    }

    // A frame as the program's first one: nothing held, no spin, the camera at its start
    // and the cursor on the centre.
    void StartFrame()
    {
        std::memset(KeyStateTable, 0, sizeof KeyStateTable);
        for (float& angle : SpinAngles)
            angle = 0.0f;
        CameraState = CameraStart;
        FrameRate = 0.0f;
        SetCursorPos(CursorCentreX, CursorCentreY);
    }

    PixelImage DrawFrame()
    {
        RenderFrame();
        return ReadWindowPixels(GL_BACK);
    }

    // FACE of both cubes in the start view, the cubes turned by SPIN: the left, flat-lit cube
    // as LEFT says and the right, smooth-lit one as RIGHT.
    void ExpectBothCubes(const PixelImage& pixels, const FaceFrame& face, const float spin[3],
                         const ExpectedColour& left, const ExpectedColour& right)
    {
        Matrix4 viewProjection = Projection() * StartView();
        EXPECT_TRUE(FaceShows(
            pixels, picture, viewProjection * CubeModel(-2, spin[0], spin[1], spin[2]), face, left))
            << "the left cube";
        EXPECT_TRUE(FaceShows(
            pixels, picture, viewProjection * CubeModel(2, spin[0], spin[1], spin[2]), face, right))
            << "the right cube";
    }

    // The front faces of the unturned cubes; by default lit and textured, as at start.
    void ExpectFrontFaces(const PixelImage& pixels, const ExpectedColour& left = Textured(1.0),
                          const ExpectedColour& right = Textured(SmoothFaceBrightness))
    {
        const float noSpin[3] = {0, 0, 0};
        ExpectBothCubes(pixels, Front, noSpin, left, right);
    }

    Picture picture;
};

TEST_F(SceneTest, FirstFrameLightsTheFlatFrontFullyAndTheSmoothOneAtItsNormalsShare)
{
    StartFrame();
    PixelImage pixels = DrawFrame();

    ExpectFrontFaces(pixels);
    EXPECT_EQ(Spy.swaps, 0) << "the frame loop swaps, not the frame";

    // Between and around the cubes the clear colour shows.
    const Rgb black = {0, 0, 0};
    EXPECT_EQ(pixels.At(WindowWidth / 2, WindowHeight / 2), black);
    EXPECT_EQ(pixels.At(WindowWidth / 2, 100), black);
}

TEST_F(SceneTest, PictureIsUprightAndUnmirroredOnTheFrontFace)
{
    StartFrame();
    PixelImage pixels = DrawFrame();
    Matrix4 mvp = Projection() * StartView() * CubeModel(-2, 0, 0, 0);

    // Texels 8 in from each corner of the picture; rows count from the bottom.
    const int in = 8, last = picture.width - 1 - in;
    struct Corner
    {
        const char* name;
        int column, row; // in the picture
        double x, y;     // on the face, seen from the camera: -1 left and bottom, 1 right and top
    };
    const double edge = 1.0 - 2.0 * (in + 0.5) / picture.width;
    const Corner corners[] = {
        {"top left", in, last, -edge, edge},
        {"top right", last, last, edge, edge},
        {"bottom left", in, in, -edge, -edge},
        {"bottom right", last, in, edge, -edge},
    };
    // The top-left corner has a colour of its own, so a mirrored or upside-down face shows.
    Rgb topLeft = picture.Texel(corners[0].column, corners[0].row);
    for (int i = 1; i < 4; ++i)
        ASSERT_FALSE(picture.Texel(corners[i].column, corners[i].row) == topLeft);

    WindowPoint centre = ProjectToWindow(mvp, 0, 0, 1);
    for (const Corner& corner : corners) {
        SCOPED_TRACE(corner.name);
        ASSERT_TRUE(EvenAround(picture, corner.column, corner.row));
        WindowPoint at = ProjectToWindow(mvp, corner.x, corner.y, 1);
        EXPECT_EQ(at.x < centre.x, corner.x < 0);
        EXPECT_EQ(at.y > centre.y, corner.y > 0); // window rows count up from the bottom
        Rgb seen = pixels.At(int(at.x), int(at.y));
        Rgb want = picture.Texel(corner.column, corner.row);
        EXPECT_NEAR(seen.r, want.r, ColourTolerance());
        EXPECT_NEAR(seen.g, want.g, ColourTolerance());
        EXPECT_NEAR(seen.b, want.b, ColourTolerance());
    }
}

TEST_F(SceneTest, LightingAndTexturingKeysActOnlyInTheFramesTheyAreHeld)
{
    struct Row
    {
        bool lightingOff, texturingOff;
        ExpectedColour left, right;
    };
    const Row rows[] = {
        {false, false, Textured(1.0), Textured(SmoothFaceBrightness)},
        {true, false, Textured(1.0), Textured(1.0)},            // unshaded texture
        {false, true, White(1.0), White(SmoothFaceBrightness)}, // white, shaded
        {true, true, White(1.0), White(1.0)},                   // flat silhouettes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "L " << row.lightingOff << ", T " << row.texturingOff);
        StartFrame();
        KeyStateTable[KeySlotLightingOff] = row.lightingOff;
        KeyStateTable[KeySlotTexturingOff] = row.texturingOff;
        PixelImage pixels = DrawFrame();
        ExpectFrontFaces(pixels, row.left, row.right);
        // Whatever was held, the frame ends unlit and textured, and the keys stay as they were.
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(KeyStateTable[KeySlotLightingOff], row.lightingOff);
        EXPECT_EQ(KeyStateTable[KeySlotTexturingOff], row.texturingOff);

        // Released: the very next frame looks normal again.
        StartFrame();
        ExpectFrontFaces(DrawFrame());
    }
}

// The light is fixed to the viewer: whichever face is turned to the camera is lit at full
// strength on the flat cube and at the normals' share on the smooth one, with the picture
// laid on it as the corner table says.
TEST_F(SceneTest, EveryFaceSeenHeadOnIsLitFromTheViewer)
{
    struct Row
    {
        const FaceFrame* face;
        float spin[3]; // turns the face towards +z
    };
    const Row rows[] = {
        {&Front, {0, 0, 0}},    {&Back, {0, 180, 0}},  {&Top, {90, 0, 0}},
        {&Bottom, {-90, 0, 0}}, {&Right, {0, -90, 0}}, {&Left, {0, 90, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face->name);
        StartFrame();
        for (int axis = 0; axis < 3; ++axis)
            SpinAngles[axis] = row.spin[axis];
        ExpectBothCubes(DrawFrame(), *row.face, row.spin, Textured(1.0),
                        Textured(SmoothFaceBrightness));
    }
}

TEST_F(SceneTest, LightFollowsTheCameraRoundTheCube)
{
    struct Row
    {
        const FaceFrame* face;
        CameraRecord camera; // pitch, yaw, position: 7 units out from the left cube's centre
    };
    const Row rows[] = {
        {&Left, {0, 90, -9, 0, 0}}, // looking along +x
        {&Top, {90, 0, -2, 7, 0}},  // looking straight down
        {&Back, {0, 180, -2, 0, -7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face->name);
        StartFrame();
        CameraState = row.camera;
        PixelImage pixels = DrawFrame();
        Matrix4 mvp = Projection() * ViewMatrix(row.camera) * CubeModel(-2, 0, 0, 0);
        EXPECT_TRUE(FaceShows(pixels, picture, mvp, *row.face, Textured(1.0)));
    }
}

TEST_F(SceneTest, FrameEndsWithTheRightCubesTransformAndTheStateBetweenFrames)
{
    StartFrame();
    SpinAngles[0] = 30.0f;
    SpinAngles[1] = 45.0f;
    SpinAngles[2] = 60.0f;
    RenderFrame();

    EXPECT_TRUE(MatricesNear(ReadMatrix(GL_MODELVIEW_MATRIX),
                             StartView() * CubeModel(2, 30, 45, 60), 1e-5));
    GLint value = 0;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLuint(value), TextureTable[FontTextureSlot]);
    // The light was not given again under the camera: it still comes from the viewer.
    float position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 1.0f);
    EXPECT_EQ(position[3], 0.0f);
}

TEST_F(SceneTest, SpinGrowsByItsFloatStepsAndSurvivesReopening)
{
    StartFrame();
    float expected[3] = {0.0f, 0.0f, 0.0f};
    const float steps[3] = {0.1f, 0.2f, 0.25f};
    auto frameAndStep = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            RenderFrame();
            for (int axis = 0; axis < 3; ++axis)
                expected[axis] += steps[axis];
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_EQ(SpinAngles[axis], expected[axis]) << "axis " << axis;
        }
    };
    frameAndStep(7);
    EXPECT_GT(FrameRate, 0.0f);

    float rate = FrameRate;
    CloseRenderWindow();
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(SpinAngles[axis], expected[axis]);
    EXPECT_EQ(FrameRate, rate);
    frameAndStep(3);

    // Far along, a float step is lost in the angle: the spin stands still on that axis.
    SpinAngles[0] = 2097152.0f; // 2^21
    RenderFrame();
    EXPECT_EQ(SpinAngles[0], 2097152.0f);
}

// Each opening makes a new context; the textures are loaded into it again.
TEST_F(SceneTest, ReopenedWindowDrawsWithTexturesOfItsOwnContext)
{
    CloseRenderWindow();
    ASSERT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 1);
    ASSERT_NE(RenderContext, nullptr);

    StartFrame();
    ExpectFrontFaces(DrawFrame());
}

// The rate is one over the time since the last reading: the opening's timer start for the
// first frame, the previous frame after that. Upper bounds only, with room for a sleep that
// ends a little early: a busy machine can only make the time longer.
TEST_F(SceneTest, FrameRateCoversTheTimeSinceTheLastReading)
{
    StartFrame();
    Sleep(120);
    RenderFrame();
    EXPECT_GT(FrameRate, 0.0f);
    EXPECT_LE(FrameRate, 10.0f);

    Sleep(300);
    RenderFrame();
    EXPECT_GT(FrameRate, 0.0f);
    EXPECT_LE(FrameRate, 4.0f);
}

} // namespace
