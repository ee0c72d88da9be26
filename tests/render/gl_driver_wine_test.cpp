// The OpenGL that Wine gives the program, against the one the run asks for: each driver leg
// of the suite names the renderer and version it must get, so that a leg cannot pass on
// the default driver because its settings did not reach the program.
#include <cstdlib>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "tests/support/gl_fixture.h"

namespace {

// A part of the renderer string, e.g. "llvmpipe" or "softpipe".
const char RendererVariable[] = "VELMORA_EXPECT_GL_RENDERER";
// "MAJOR.MINOR" for exactly that version, "MAJOR.MINOR+" for that one or a later one.
const char VersionVariable[] = "VELMORA_EXPECT_GL_VERSION";

std::string Environment(const char* name)
{
    char value[256];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string GlText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The major and minor number at the start of a version text ("1.1 Mesa ..."), -1 if none.
void VersionNumbers(const std::string& text, int* major, int* minor)
{
    *major = *minor = -1;
    char* end = nullptr;
    long first = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '.')
        return;
    const char* second = end + 1;
    long next = std::strtol(second, &end, 10);
    if (end == second)
        return;
    *major = static_cast<int>(first);
    *minor = static_cast<int>(next);
}

class GlDriverTest : public GlWindowTest
{};

TEST_F(GlDriverTest, RendererAndVersionAreTheOnesTheRunAsksFor)
{
    const std::string renderer = GlText(GL_RENDERER);
    const std::string version = GlText(GL_VERSION);
    std::cout << "GL_RENDERER: " << renderer << "\nGL_VERSION: " << version << "\n";

    const std::string expectedRenderer = Environment(RendererVariable);
    const std::string expectedVersion = Environment(VersionVariable);
    ASSERT_FALSE(expectedRenderer.empty()) << RendererVariable << " is not set";
    ASSERT_FALSE(expectedVersion.empty()) << VersionVariable << " is not set";
    EXPECT_NE(renderer.find(expectedRenderer), std::string::npos)
        << "the renderer is " << renderer << ", not " << expectedRenderer;

    int major = 0, minor = 0, wantedMajor = 0, wantedMinor = 0;
    VersionNumbers(version, &major, &minor);
    VersionNumbers(expectedVersion, &wantedMajor, &wantedMinor);
    ASSERT_GE(wantedMajor, 1) << VersionVariable << " reads " << expectedVersion;
    ASSERT_GE(major, 1) << "no version number in " << version;
    if (expectedVersion.back() == '+') {
        EXPECT_TRUE(major > wantedMajor || (major == wantedMajor && minor >= wantedMinor))
            << "version " << version << ", expected " << expectedVersion;
    } else {
        EXPECT_TRUE(major == wantedMajor && minor == wantedMinor)
            << "version " << version << ", expected " << expectedVersion;
    }

    // Before 2.0 only the extension would give non-power-of-two textures, and a driver
    // made to look like 1.1 must not offer it.
    if (major < 2) {
        EXPECT_FALSE(TakesAnyTextureSize()) << GlText(GL_EXTENSIONS);
    }
}

} // namespace
