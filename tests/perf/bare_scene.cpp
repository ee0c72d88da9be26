/*
 * Opens an OpenGL window, draws two lit, textured cubes into it and closes it again, for the
 * start-up and frame-rate measurements. OpenBareScene fills a BareScene with the window, contexts
 * and textures, and sets the GL state that DrawBareFrame relies on later. That state belongs to
 * the current context, so drawing has to happen on the thread that opened the scene. DrawBareFrame
 * leaves the swap to its caller and keeps only the spin between frames.
 */
#include "tests/perf/bare_scene.h"

#include <cstdio>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/cube_geometry.h"
#include "state/screen_geometry.h"
#include "tests/perf/first_frame_report.h"

// The yardstick draws the program's scene, from its data (the cube table, the window's size,
// the cursor centre), with drawing code of its own.

static const char BareClassName[] = "BareCubes";
constexpr int TextureSide = 256;

static const float Black[4] = {0, 0, 0, 1};
static const float White[4] = {1, 1, 1, 1};
static const float TowardsViewer[4] = {0, 0, 1, 0};

static LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives back 0, OpenBareScene's failure result, so that a failing step can report and return in
// one statement.
static int Fail(const char* what)
{
    std::fprintf(stderr, "bare scene: %s failed\n", what);
    return 0;
}

static void UploadTexture(unsigned int name, unsigned char shade)
{
    // A checker board: what the texels hold does not change the cost of sampling them.
    std::vector<unsigned char> pixels(TextureSide * TextureSide * 3);
    for (int y = 0; y < TextureSide; ++y) {
        for (int x = 0; x < TextureSide; ++x) {
            // Squares of 32 texels: with shade 96 the first is (255, 255, 128), the next to its
            // right (96, 96, 207).
            unsigned char value = ((x / 32 + y / 32) % 2) ? shade : 255;
            unsigned char* texel = &pixels[(y * TextureSide + x) * 3];
            texel[0] = value;
            texel[1] = value;
            texel[2] = static_cast<unsigned char>(255 - value / 2);
        }
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter wants mipmaps; with only level 0 uploaded the texture would be
    // incomplete and the cubes untextured.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A row is 256 * 3 = 768 bytes, a multiple of 4, so the default unpack alignment reads the
    // tightly packed pixels correctly.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, TextureSide, TextureSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
}

// Each step needs the one before it, so the first failure returns at once; what was made by then
// stays in *scene, where CloseBareScene looks for it.
int OpenBareScene(BareScene* scene, HINSTANCE instance)
{
    *scene = BareScene{};

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = BareClassName;
    if (!RegisterClassExA(&windowClass))
        return Fail("RegisterClassExA");

    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD extendedStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    // The adjustment moves the left and top edges below zero, so the outer size has to be taken as
    // differences.
    RECT frame = {0, 0, WindowWidth, WindowHeight};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    scene->window = CreateWindowExA(
        extendedStyle, BareClassName, "Bare cubes", style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!scene->window)
        return Fail("CreateWindowExA");
    MarkMilestone("window");
    scene->deviceContext = GetDC(scene->window);
    if (!scene->deviceContext)
        return Fail("GetDC");

    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    int chosen = ChoosePixelFormat(scene->deviceContext, &format);
    // The pixel format must be set before wglCreateContext, and a window accepts it only once.
    if (!chosen || !SetPixelFormat(scene->deviceContext, chosen, &format))
        return Fail("pixel format");
    scene->renderContext = wglCreateContext(scene->deviceContext);
    if (!scene->renderContext || !wglMakeCurrent(scene->deviceContext, scene->renderContext))
        return Fail("rendering context");
    MarkMilestone("context");
    ShowWindow(scene->window, SW_SHOW);

    glViewport(0, 0, WindowWidth, WindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(WindowWidth) / WindowHeight, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glGenTextures(2, scene->textures);
    UploadTexture(scene->textures[0], 0);
    UploadTexture(scene->textures[1], 96);
    MarkMilestone("textures");

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, White);
    // The position is transformed by the modelview matrix of this moment, the identity, so the
    // light stays fixed to the viewer. With w = 0 it is a direction, not a point.
    glLightfv(GL_LIGHT0, GL_POSITION, TowardsViewer);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, White);
    return 1;
}

// OpenGL applies the last rotation to the vertices first: they turn about z, then y, then x.
static void RotateBySpin(const float* spin)
{
    glRotatef(spin[0], 1, 0, 0);
    glRotatef(spin[1], 0, 1, 0);
    glRotatef(spin[2], 0, 0, 1);
}

void DrawBareFrame(BareScene* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -7); // where the program's camera starts

    // Without the push and pop, the second cube would be placed relative to the turned first one
    // instead of at x = 2.
    glPushMatrix();
    glTranslatef(-2, 0, 0);
    RotateBySpin(scene->spin);
    glEnable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, scene->textures[1]);
    glBegin(GL_QUADS);
    for (const CubeFace& face : CubeFaces) {
        glNormal3fv(face.normal);
        for (const CubeCorner& corner : face.corners) {
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
    glPopMatrix();

    glTranslatef(2, 0, 0);
    RotateBySpin(scene->spin);
    glBegin(GL_QUADS);
    for (const CubeFace& face : CubeFaces) {
        for (const CubeCorner& corner : face.corners) {
            // One normal per corner shades this cube smoothly across its faces, unlike the flat
            // first one. GL_NORMALIZE is not enabled here, so the scale decides the normals'
            // length.
            glNormal3f(CornerNormalScale * corner.x, CornerNormalScale * corner.y,
                       CornerNormalScale * corner.z);
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
    glDisable(GL_LIGHTING);

    // The program's frame ends with its other texture bound.
    glBindTexture(GL_TEXTURE_2D, scene->textures[0]);

    // Degrees per frame, not per second: after 100 frames the spin is about (10, 20, 25).
    scene->spin[0] += 0.1f;
    scene->spin[1] += 0.2f;
    scene->spin[2] += 0.25f;
}

// Releases in reverse order of opening, skipping what was never made. The context is detached
// before its deletion, and the class can go only once its window is destroyed.
void CloseBareScene(BareScene* scene)
{
    if (scene->renderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(scene->renderContext);
    }
    if (scene->deviceContext)
        ReleaseDC(scene->window, scene->deviceContext);
    if (scene->window)
        DestroyWindow(scene->window);
    UnregisterClassA(BareClassName, GetModuleHandleA(nullptr));
    *scene = BareScene{};
}

void ReadBareCursor()
{
    POINT cursor;
    if (GetCursorPos(&cursor) && (cursor.x != CursorCentreX || cursor.y != CursorCentreY))
        SetCursorPos(CursorCentreX, CursorCentreY);
}
