/*
 * Gives rendering tests their own reckoning of OpenGL's matrices, ways to read back pixels and
 * load 24-bit BMP files, and two scoped objects that swap process state. The matrix functions
 * share OpenGL's column-major layout, so MatricesNear can compare their products with what
 * ReadMatrix fetches, and ProjectToWindow can turn them into pixel positions. Functions that call
 * OpenGL need a current context, which FreshContext can supply for a scope. TempCurrentDirectory
 * moves the process into a new folder, then goes back and removes what it listed.
 */
#include "tests/support/gl_fixture.h"

#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "app/render_window.h"
#include "state/screen_geometry.h"
#include "tests/support/file_bytes.h"
#include "tests/support/platform_spy.h"

static const double Pi = 3.14159265358979323846;

Matrix4 IdentityMatrix()
{
    Matrix4 result = {};
    for (int i = 0; i < 4; ++i)
        result.m[i * 4 + i] = 1.0;
    return result;
}

// Element (row, column) lives at m[column * 4 + row]. The right factor acts on a point first, as
// with successive OpenGL matrix calls.
Matrix4 operator*(const Matrix4& left, const Matrix4& right)
{
    Matrix4 result = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                result.m[column * 4 + row] += left.m[k * 4 + row] * right.m[column * 4 + k];
    return result;
}

Matrix4 TranslationMatrix(double x, double y, double z)
{
    Matrix4 result = IdentityMatrix();
    result.m[12] = x;
    result.m[13] = y;
    result.m[14] = z;
    return result;
}

// Builds the same matrix as glRotate, counter-clockwise when the axis points at the viewer: 90
// degrees about z takes (1, 0, 0) to (0, 1, 0). The axis may have any length but zero, which would
// divide by zero.
Matrix4 RotationMatrix(double degrees, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(degrees * Pi / 180.0);
    double s = std::sin(degrees * Pi / 180.0);
    double rows[3][3] = {
        {x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
        {y * x * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s},
        {x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c},
    };
    Matrix4 result = IdentityMatrix();
    // rows is written as in a textbook, row by row, so it is transposed here into the column-major
    // layout.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[column * 4 + row] = rows[row][column];
    return result;
}

Matrix4 PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar)
{
    // Dividing by 360 halves the angle as well as converting it to radians: 90 degrees gives
    // tan(45) = 1 and f = 1.
    double f = 1.0 / std::tan(fovyDegrees * Pi / 360.0);
    Matrix4 result = {};
    result.m[0] = f / aspect;
    result.m[5] = f;
    result.m[10] = (zFar + zNear) / (zNear - zFar);
    // Makes the clip w equal to -z, the distance in front of the eye, which the later division
    // uses for perspective.
    result.m[11] = -1.0;
    result.m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return result;
}

Matrix4 ViewMatrix(const CameraRecord& camera)
{
    // Read from right to left: the world is moved so that the camera is at the origin, then turned
    // by yaw, then by pitch. Another order would turn the world about the wrong point or axis.
    return RotationMatrix(camera.Pitch, 1, 0, 0) * RotationMatrix(camera.Yaw, 0, 1, 0) *
           TranslationMatrix(-camera.PositionX, -camera.PositionY, -camera.PositionZ);
}

Matrix4 ReadMatrix(GLenum which)
{
    Matrix4 result = {};
    glGetDoublev(which, result.m);
    return result;
}

::testing::AssertionResult MatricesNear(const Matrix4& actual, const Matrix4& expected,
                                        double tolerance)
{
    bool allNear = true;
    // The negated comparison also catches NaN, for which a plain "greater than" would be false and
    // pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance))
            allNear = false;
    if (allNear)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text.precision(9);
    text << "matrices differ (rows; actual | expected):\n";
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            text << ' ' << actual.m[column * 4 + row];
        text << "  |";
        for (int column = 0; column < 4; ++column)
            text << ' ' << expected.m[column * 4 + row];
        text << '\n';
    }
    return ::testing::AssertionFailure() << text.str();
}

// The result counts from the window's bottom left corner, as glReadPixels does. A point on the
// view axis has clip x and y of 0 and lands at half the width and height. The point must not have
// a clip w of 0, and one behind the eye still yields numbers.
WindowPoint ProjectToWindow(const Matrix4& modelViewProjection, double x, double y, double z)
{
    const double* m = modelViewProjection.m;
    double clipX = m[0] * x + m[4] * y + m[8] * z + m[12];
    double clipY = m[1] * x + m[5] * y + m[9] * z + m[13];
    double clipW = m[3] * x + m[7] * y + m[11] * z + m[15];
    return {(clipX / clipW + 1.0) * 0.5 * WindowWidth, (clipY / clipW + 1.0) * 0.5 * WindowHeight};
}

bool operator==(const Rgb& left, const Rgb& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b;
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << '(' << colour.r << ", " << colour.g << ", " << colour.b << ')';
}

Rgb PixelImage::At(int x, int y) const
{
    // Row 0 is the bottom of the window. Pixels are packed without gaps, so in an image 10 wide,
    // (2, 1) starts at byte (10 + 2) * 3 = 36. The coordinates are not checked.
    const unsigned char* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

int PixelImage::Level(int x, int y, int channel) const
{
    return rgb[(static_cast<size_t>(y) * width + x) * 3 + channel];
}

PixelImage ReadWindowPixels(GLenum buffer)
{
    PixelImage image;
    image.width = WindowWidth;
    image.height = WindowHeight;
    image.rgb.assign(static_cast<size_t>(WindowWidth) * WindowHeight * 3, 0);
    glReadBuffer(buffer);
    // With OpenGL's default alignment of 4, rows whose length is not a multiple of 4 would be
    // padded and overrun the tightly sized buffer. The default is put back afterwards, and the
    // read buffer is left at GL_BACK whatever it was before.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WindowWidth, WindowHeight, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    return image;
}

int ColourTolerance()
{
    GLint redBits = 0;
    glGetIntegerv(GL_RED_BITS, &redBits);
    // Measured exact on r8g8b8; one step allows another driver's rounding.
    return redBits >= 8 ? 1 : 8;
}

bool TakesAnyTextureSize()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // atoi stops at the first dot, so "1.4.0" gives 1 and goes on to the extension list.
    if (version && std::atoi(version) >= 2)
        return true;
    // The added spaces let the first and last names match too, while a longer name that merely
    // contains this one does not.
    std::string listed = " " + std::string(extensions ? extensions : "") + " ";
    return listed.find(" GL_ARB_texture_non_power_of_two ") != std::string::npos;
}

Rgb Picture::Texel(int column, int row) const
{
    const unsigned char* texel = &rgb[(static_cast<size_t>(row) * width + column) * 3];
    return {texel[0], texel[1], texel[2]};
}

// Accepts only uncompressed 24-bit files with a 40-byte header; anything else, including a file
// that cannot be opened, returns the picture as default-constructed.
Picture ReadPictureFile(const std::string& path)
{
    Picture picture;
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    auto u16 = [&](size_t at) { return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t headersEnd = 14 + 40;
    // The length test must come first, because u16 and u32 index the bytes unchecked.
    if (bytes.size() < headersEnd || bytes[0] != 'B' || bytes[1] != 'M' || u32(14) != 40 ||
        u16(26) != 1 || u16(28) != 24 || u32(30) != 0)
        return picture;
    const unsigned width = u32(18), height = u32(22), offset = u32(10);
    const unsigned largestSide = 16384; // also keeps a negative (top-down) height out
    if (width == 0 || height == 0 || width > largestSide || height > largestSide ||
        offset < headersEnd)
        return picture;
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
    const size_t rowBytes = (width * 3 + 3) / 4 * 4; // rows fill whole 4-byte words
    if (offset + rowBytes * height > bytes.size())
        return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Rows keep the file's order, which for a positive height starts at the bottom, like the rows
    // glReadPixels returns. The index 2 - c turns blue, green, red into red, green, blue.
    for (size_t row = 0; row < height; ++row)
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c) // blue first on file
                picture.rgb[(row * width + x) * 3 + c] =
                    bytes[offset + rowBytes * row + x * 3 + 2 - c];
    return picture;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

FreshContext::FreshContext()
{
    previous = wglGetCurrentContext();
    context = wglCreateContext(DeviceContext);
    // current is true only if the context was both created and made current, so a test can check
    // it before drawing.
    current = context && wglMakeCurrent(DeviceContext, context);
}

FreshContext::~FreshContext()
{
    // The earlier context comes back before this one is deleted; if there was none, both arguments
    // are null, which leaves the thread without a context.
    wglMakeCurrent(previous ? DeviceContext : nullptr, previous);
    if (context)
        wglDeleteContext(context);
}

TempCurrentDirectory::TempCurrentDirectory()
{
    // The directory before, by its wide name: a checkout's path may hold letters that the
    // ANSI code page lacks.
    wchar_t wide[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, wide);
    previous = wide;
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    std::string temp = buffer;
    // Wine reuses process ids, and a folder left by an earlier run may have any name: only a
    // folder this object created itself is used, trying further names while one exists.
    static unsigned serial = 0;
    bool created = false;
    for (int attempt = 0; attempt < 1000 && !created; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "velmora-test-%lu-%lu-%u", GetCurrentProcessId(),
                      GetTickCount(), ++serial);
        // GetTempPathA ends its result with a backslash, so none is added here.
        path = temp + name;
        created = CreateDirectoryA(path.c_str(), nullptr) != 0;
        // Only a name already taken is worth another try; other errors would most likely repeat.
        if (!created && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!created) {
        ADD_FAILURE() << "no temporary directory could be made in " << temp;
        path.clear();
        return;
    }
    made = true;
    // entered needs both steps to succeed: the data subfolder is made first, then the process
    // moves in.
    entered =
        CreateDirectoryA((path + "\\data").c_str(), nullptr) && SetCurrentDirectoryA(path.c_str());
}

// A file or directory that cannot be removed fails the test: a file the code under test
// left open, or one it wrote that the test did not expect.
TempCurrentDirectory::~TempCurrentDirectory()
{
    // This must come first, since Windows does not remove a folder that is a process's current
    // directory.
    SetCurrentDirectoryW(previous.c_str());
    if (!made)
        return;
    for (auto file = written.rbegin(); file != written.rend(); ++file) {
        std::string name = path + "\\" + *file;
        // A missing file is accepted: the code under test may have deleted it, or it was written
        // twice and so is listed twice.
        if (!DeleteFileA(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            ADD_FAILURE() << "cannot delete " << name << " (error " << GetLastError() << ")";
    }
    // data goes before its parent, as RemoveDirectoryA takes only empty folders.
    for (const std::string& directory : {path + "\\data", path}) {
        if (!RemoveDirectoryA(directory.c_str()))
            ADD_FAILURE() << "cannot remove " << directory << " (error " << GetLastError() << ")";
    }
}

void TempCurrentDirectory::Write(const std::string& relative,
                                 const std::vector<unsigned char>& bytes)
{
    WriteFileBytes(path + "\\" + relative, bytes);
    // Listed so that the destructor deletes it; a file left off the list would make removing the
    // folder fail.
    written.push_back(relative);
}

void TempCurrentDirectory::CopyFromRepository(const std::string& relative)
{
    std::vector<unsigned char> bytes;
    // Reads from the directory that was current at construction, which must therefore be the
    // repository's root. The relative name is widened character by character, which is right for
    // ASCII only.
    const std::wstring name = previous + L"\\" + std::wstring(relative.begin(), relative.end());
    if (!ReadFileBytesWide(name, &bytes)) {
        ADD_FAILURE() << "cannot open the repository's " << relative << " (" << std::strerror(errno)
                      << ")";
        return;
    }
    Write(relative, bytes);
}
