// Reads the resources of a built velmora.exe back the way Windows and Explorer do: the
// version record through the version API, the manifest and the icon through the resource
// functions of a module loaded as data.
//
//   release_resource_tests.exe [gtest flags] PATH\velmora.exe [VERSION]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/thread_start.h"

namespace {

const char* ProgramPath = nullptr;

// The version the program file must carry: the project's as CMake has it, passed in apart
// from the header the resource script reads, or the one given after the program's path.
const char* ProjectVersion = VELMORA_PROJECT_VERSION;

// The version record's strings are read in the block the resource script writes:
// U.S. English, code page 1252.
const char StringBlock[] = "\\StringFileInfo\\040904E4\\";
constexpr WORD EnglishUs = 0x0409;
constexpr WORD WesternCodePage = 1252;

// supportedOS identifiers of Windows 7, 8, 8.1 and 10 (which Windows 11 shares).
const char* const SupportedOsIds[] = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

// An icon group as stored in the file: a header, then one entry per picture.
#pragma pack(push, 2)
struct IconGroupHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry
{
    BYTE width; // 0 means 256
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)
constexpr int LargestIconSide = 256;

struct Version
{
    unsigned major, minor, patch;
};

Version ParseVersion(const char* text)
{
    Version version = {};
    EXPECT_EQ(std::sscanf(text, "%u.%u.%u", &version.major, &version.minor, &version.patch), 3)
        << text;
    return version;
}

class VersionRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(ProgramPath, &ignored);
        ASSERT_NE(size, 0u) << ProgramPath << " has no version record, error " << GetLastError();
        record.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(ProgramPath, 0, size, record.data()));
    }

    std::string Text(const char* name)
    {
        std::string path = std::string(StringBlock) + name;
        char* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &length) ||
            value == nullptr)
            return "(missing)";
        return value;
    }

    std::vector<char> record;
};

TEST_F(VersionRecord, NumbersAreTheProjectVersion)
{
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    Version expected = ParseVersion(ProjectVersion);
    for (DWORD mostSignificant : {fixed->dwFileVersionMS, fixed->dwProductVersionMS}) {
        EXPECT_EQ(HIWORD(mostSignificant), expected.major);
        EXPECT_EQ(LOWORD(mostSignificant), expected.minor);
    }
    for (DWORD leastSignificant : {fixed->dwFileVersionLS, fixed->dwProductVersionLS}) {
        EXPECT_EQ(HIWORD(leastSignificant), expected.patch);
        EXPECT_EQ(LOWORD(leastSignificant), 0u);
    }
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionRecord, TextsNameTheProgramAndItsVersion)
{
    EXPECT_EQ(Text("FileVersion"), ProjectVersion);
    EXPECT_EQ(Text("ProductVersion"), ProjectVersion);
    EXPECT_EQ(Text("ProductName"), "Velmora");
    EXPECT_EQ(Text("OriginalFilename"), "velmora.exe");
    EXPECT_NE(Text("FileDescription").find("Velmora"), std::string::npos)
        << Text("FileDescription");
    EXPECT_EQ(Text("LegalCopyright").rfind("Copyright (C) ", 0), 0u) << Text("LegalCopyright");
}

TEST_F(VersionRecord, TranslationMatchesTheStringBlock)
{
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], EnglishUs);
    EXPECT_EQ(translation[1], WesternCodePage);
}

BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<ULONG_PTR>*>(names)->push_back(reinterpret_cast<ULONG_PTR>(name));
    return TRUE;
}

class ProgramResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = LoadLibraryExA(ProgramPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr) << ProgramPath << ", error " << GetLastError();
    }
    void TearDown() override
    {
        if (program)
            FreeLibrary(program);
    }

    // The resource's bytes, empty when there is none.
    std::string Bytes(LPCSTR name, LPCSTR type)
    {
        HRSRC found = FindResourceA(program, name, type);
        if (found == nullptr)
            return std::string();
        HGLOBAL loaded = LoadResource(program, found);
        const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        return bytes ? std::string(bytes, SizeofResource(program, found)) : std::string();
    }

    // Names (integer ids, or pointers for string names) of every resource of TYPE, in
    // the order Windows enumerates them.
    std::vector<ULONG_PTR> Names(LPCSTR type)
    {
        std::vector<ULONG_PTR> names;
        EnumResourceNamesA(program, type, CountName, reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    HMODULE program = nullptr;
};

TEST_F(ProgramResources, OneManifestForRightsWindowsVersionsAndControls)
{
    // A second manifest (a toolchain's default one) would make the first one ambiguous.
    EXPECT_EQ(Names(RT_MANIFEST).size(), 1u);
    std::string manifest = Bytes(CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_FALSE(manifest.empty()) << "no manifest with the process manifest's id";
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    for (const char* id : SupportedOsIds)
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
            << id;
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    // The message boxes take the look of the user's Windows version.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
}

TEST_F(ProgramResources, FirstIconHoldsTheFourSizes)
{
    std::vector<ULONG_PTR> groups = Names(RT_GROUP_ICON);
    ASSERT_FALSE(groups.empty()) << "the program file has no icon";
    std::string group = Bytes(reinterpret_cast<LPCSTR>(groups[0]), RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    IconGroupHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(IconGroupEntry));
    std::vector<int> sides;
    for (WORD i = 0; i < header.count; ++i) {
        IconGroupEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        int side = entry.width == 0 ? LargestIconSide : entry.width;
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bitCount, 32);
        std::string picture = Bytes(MAKEINTRESOURCEA(entry.id), RT_ICON);
        EXPECT_EQ(picture.size(), entry.bytes) << "the " << side << "-pixel picture";
        sides.push_back(side);
    }
    EXPECT_EQ(sides, (std::vector<int>{16, 32, 48, LargestIconSide}));
}

TEST_F(ProgramResources, ShellDrawsTheIconAtEachSize)
{
    // What Explorer does: the program file's first icon at the size of the view.
    for (int side : {16, 32, 48, LargestIconSide}) {
        HICON icon = nullptr;
        UINT got = PrivateExtractIconsA(ProgramPath, 0, side, side, &icon, nullptr, 1, 0);
        ASSERT_EQ(got, 1u) << side;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << side;
        BITMAP colour = {};
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour)) << side;
        EXPECT_EQ(colour.bmWidth, side);
        EXPECT_EQ(colour.bmHeight, side);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no program file.
    if ((argc < 2 || argc > 3) && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(stderr,
                     "usage: release_resource_tests [gtest flags] PATH\\velmora.exe [VERSION]\n");
        return 2;
    }
    ProgramPath = argc >= 2 ? argv[1] : "";
    if (argc == 3)
        ProjectVersion = argv[2];
    return TestProgramResult(RUN_ALL_TESTS());
}
