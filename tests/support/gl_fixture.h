#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "motion/camera_math.h"
#include "tests/support/shell_fixture.h"

// Tests of the render modules on a real window and rendering context under Wine: the
// program's own OpenRenderWindow opens it (windowed, 800 x 600 client) with the platform
// spy answering every box, and the test reads back pixels and matrices. Expected values
// are worked out here from first principles, never by the program's code.

// The perspective projection the program must ask for, spelled here rather than read from
// its code: a 45 degree view from 0.1 (the float 0.1, widened as passed) to 100.
constexpr double ExpectedFieldOfView = 45.0;
constexpr double NearPlaneAsPassed = 0.10000000149011612;
constexpr double ExpectedFarPlane = 100.0;

// A 4 x 4 matrix stored column by column, as OpenGL keeps it.
struct Matrix4
{
    double m[16];
};

Matrix4 IdentityMatrix();
Matrix4 operator*(const Matrix4& left, const Matrix4& right);
Matrix4 TranslationMatrix(double x, double y, double z);
// A rotation as glRotate defines it: degrees counter-clockwise about the axis (x, y, z).
Matrix4 RotationMatrix(double degrees, double x, double y, double z);
// The projection that gluPerspective multiplies in for an aspect ratio other than 0.
Matrix4 PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar);
// The view transform a camera must leave on the modelview: pitch about x, then yaw about y,
// then the move to the eye, each multiplied in on the right.
Matrix4 ViewMatrix(const CameraRecord& camera);

// GL_MODELVIEW_MATRIX or GL_PROJECTION_MATRIX of the current context.
Matrix4 ReadMatrix(GLenum which);
::testing::AssertionResult MatricesNear(const Matrix4& actual, const Matrix4& expected,
                                        double tolerance);

// Where a point lands in window pixels (origin bottom left, as glReadPixels counts).
struct WindowPoint
{
    double x, y;
};
WindowPoint ProjectToWindow(const Matrix4& modelViewProjection, double x, double y, double z);

struct Rgb
{
    int r, g, b;
};
bool operator==(const Rgb& left, const Rgb& right);
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// The client area's pixels, bottom row first.
struct PixelImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Rgb At(int x, int y) const;
    int Level(int x, int y, int channel) const; // 0 red, 1 green, 2 blue
};
// GL_BACK after RenderFrame (before the swap), GL_FRONT after SwapBuffers.
PixelImage ReadWindowPixels(GLenum buffer);

// Allowed difference per channel: 1 on r8g8b8 (a 24-bit screen), 8 on r5g6b5 (16-bit).
int ColourTolerance();

// Whether the current context's driver takes textures whose sides are not powers of two:
// core since OpenGL 2.0, before it only with GL_ARB_texture_non_power_of_two.
bool TakesAnyTextureSize();

// A picture read from a data file by the tests' own reader, apart from the program's
// decoder: rows bottom first, red first. It reads what the data files are, plain 24-bit
// bottom-up BMPs with a 40-byte header; any other file reads as an empty picture.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Rgb Texel(int column, int row) const; // row 0 is the bottom row (texture t = 0)
};
Picture ReadPictureFile(const std::string& path);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// A new rendering context on the render window's device context, current while this lives:
// it starts with OpenGL's initial state, untouched by the opening.
class FreshContext
{
public:
    FreshContext();
    ~FreshContext();
    FreshContext(const FreshContext&) = delete;
    FreshContext& operator=(const FreshContext&) = delete;
    bool Current() const { return current; }

private:
    HGLRC context = nullptr;
    HGLRC previous = nullptr;
    bool current = false;
};

// An empty temporary directory with a data/ directory in it, the process's current
// directory while this lives; removed with what the test wrote into it. A name already
// taken is never reused, and what cannot be removed at the end fails the test.
class TempCurrentDirectory
{
public:
    TempCurrentDirectory();
    ~TempCurrentDirectory();
    TempCurrentDirectory(const TempCurrentDirectory&) = delete;
    TempCurrentDirectory& operator=(const TempCurrentDirectory&) = delete;

    // Writes a file relative to this directory.
    void Write(const std::string& relative, const std::vector<unsigned char>& bytes);
    // Copies a file of the repository (relative to the directory current before, an ASCII
    // name) in.
    void CopyFromRepository(const std::string& relative);
    bool Entered() const { return entered; }

private:
    std::wstring previous;
    std::string path;
    std::vector<std::string> written;
    bool made = false; // the directory was created by this object
    bool entered = false;
};
