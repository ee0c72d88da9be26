#include "render/scene.h"

#include <windows.h>
#include <GL/gl.h>

#include "motion/camera.h"
#include "motion/frame_timer.h"
#include "render/cube_geometry.h"
#include "render/font.h"
#include "render/textures.h"
#include "state/frame_rate.h"
#include "state/key_state.h"

float SpinAngles[3] = {};

constexpr float SpinStep[3] = {0.1f, 0.2f, 0.25f}; // degrees per frame about x, y and z
constexpr float CubeOffsetX = 2.0f;                // the left cube at -2, the right one at +2

static void RotateBySpin()
{
    glRotatef(SpinAngles[0], 1.0f, 0.0f, 0.0f);
    glRotatef(SpinAngles[1], 0.0f, 1.0f, 0.0f);
    glRotatef(SpinAngles[2], 0.0f, 0.0f, 1.0f);
}

// One normal per face: every face is lit evenly.
static void DrawFlatCube()
{
    glBegin(GL_QUADS);
    for (const CubeFace& face : CubeFaces) {
        glNormal3fv(face.normal);
        for (const CubeCorner& corner : face.corners) {
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
}

// One normal per corner, pointing out through it: the shading varies across each face.
static void DrawSmoothCube()
{
    glBegin(GL_QUADS);
    for (const CubeFace& face : CubeFaces) {
        for (const CubeCorner& corner : face.corners) {
            glNormal3f(CornerNormalScale * corner.x, CornerNormalScale * corner.y,
                       CornerNormalScale * corner.z);
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
}

void RenderFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    UpdateCamera();

    glPushMatrix();
    glTranslatef(-CubeOffsetX, 0.0f, 0.0f);
    RotateBySpin();
    if (!KeyStateTable[KeySlotLightingOff])
        glEnable(GL_LIGHTING);
    if (KeyStateTable[KeySlotTexturingOff])
        glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, TextureTable[CubeTextureSlot]);
    DrawFlatCube();
    glPopMatrix();

    // The right cube keeps the left one's texture, colour and switches.
    glTranslatef(CubeOffsetX, 0.0f, 0.0f);
    RotateBySpin();
    DrawSmoothCube();

    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);

    // A frame measured as taking no time gives an infinite rate; the camera then stands still.
    FrameRate = FrameRateFromElapsed(FrameTimerElapsed(&FrameTimer));
    FrameTimerRestart(&FrameTimer);

    DrawTextOverlay();

    for (int axis = 0; axis < 3; ++axis)
        SpinAngles[axis] += SpinStep[axis];
}
