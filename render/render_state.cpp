#include "render/render_state.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "render/textures.h"

constexpr double FieldOfViewDegrees = 45.0;
constexpr float NearPlane = 0.1f; // passed to the projection as this float, widened
constexpr double FarPlane = 100.0;

static const float LightModelAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // no ambient light at all
static const float LightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static const float LightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f}; // a direction, from the viewer
static const float MaterialAmbientDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void ResizeViewport(int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FieldOfViewDegrees, static_cast<double>(width) / static_cast<double>(height),
                   static_cast<double>(NearPlane), FarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int InitRenderState()
{
    if (!LoadTextures())
        return 0;

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, LightModelAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    // Given once, under the identity modelview: the light stays fixed to the viewer.
    glLightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, MaterialAmbientDiffuse);
    return 1;
}
