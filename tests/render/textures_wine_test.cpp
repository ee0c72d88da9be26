#include "render/textures.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "app/render_window.h"
#include "render/dib_loader.h"
#include "state/screen_geometry.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/code_pages.h"
#include "tests/support/expect_box.h"
#include "tests/support/expected_texts.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/platform_spy.h"
#include "tests/support/real_pictures.h"

namespace {

using Expected::CubeFile;
using Expected::FontFile;

// Names no context has given out yet: a slot that fails must keep them.
constexpr uint32_t FontSentinel = 40401;
constexpr uint32_t CubeSentinel = 40402;

// A 4 x 4 24-bit picture of one grey.
std::vector<unsigned char> GreyBmp(uint32_t headerBytes)
{
    BmpPicture picture = PlainBmp(4, 4, BmpColour{0x80, 0x80, 0x80});
    picture.headerBytes = headerBytes;
    return BuildBmp(picture);
}

// A 24-bit picture whose every byte tells its place, so that a row read from the wrong
// offset cannot match: the file (bottom row first, blue first, rows filled to 4 bytes) and
// the pixels the loader must hand on (bottom row first, red first, no filler).
struct PatternPicture
{
    std::vector<unsigned char> file;
    std::vector<unsigned char> rgb;
};

PatternPicture PatternBmp(int32_t width, int32_t height)
{
    BmpPicture bmp;
    bmp.width = width;
    bmp.height = height;
    PatternPicture picture;
    picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        BmpBytes row;
        row.reserve(static_cast<size_t>(width) * 3);
        for (int32_t x = 0; x < width; ++x) {
            unsigned char red = static_cast<unsigned char>(x * 7 + y * 31);
            unsigned char green = static_cast<unsigned char>(x * 3 + y * 11 + 85);
            unsigned char blue = static_cast<unsigned char>(x + y * 5 + 170);
            row.insert(row.end(), {blue, green, red});
            picture.rgb.insert(picture.rgb.end(), {red, green, blue});
        }
        bmp.rows.push_back(std::move(row));
    }
    picture.file = BuildBmp(bmp); // filler bytes (0xEE) stand out too
    return picture;
}

class TexturesTest : public GlWindowTest
{};

std::vector<unsigned char> TextureImage(uint32_t name, int* width, int* height)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    std::vector<unsigned char> pixels(static_cast<size_t>(*width) * *height * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

struct FileContent
{
    enum Kind
    {
        Real,
        Missing,
        Bytes,
        Unreadable // the repository's file, whose read fails
    } kind;
    std::vector<unsigned char> bytes;
};
const FileContent RealFile = {FileContent::Real, {}};
const FileContent NoFile = {FileContent::Missing, {}};
const FileContent UnreadableFile = {FileContent::Unreadable, {}};
FileContent WithBytes(std::vector<unsigned char> bytes)
{
    return {FileContent::Bytes, std::move(bytes)};
}

void Place(TempCurrentDirectory& directory, const char* path, const FileContent& content)
{
    if (content.kind == FileContent::Real || content.kind == FileContent::Unreadable)
        directory.CopyFromRepository(path);
    else if (content.kind == FileContent::Bytes)
        directory.Write(path, content.bytes);
}

TEST_F(TexturesTest, EachUnreadableFileIsReportedAndOnlyGoodSlotsAreFilled)
{
    struct Row
    {
        const char* name;
        FileContent font, cube;
        std::string loaderText; // the loader's own box for the failing file, or empty
    };
    std::vector<unsigned char> truncated = GreyBmp(40);
    truncated.resize(truncated.size() - 20); // the top rows are missing
    const Row rows[] = {
        {"empty font file", WithBytes({}), RealFile, Expected::OpenFailed(FontFile)},
        {"font file missing", NoFile, RealFile, ""},
        // Opened, but the read fails, as a disk error gives: the file could not be read.
        {"font file unreadable", UnreadableFile, RealFile, Expected::OpenFailed(FontFile)},
        {"cube file missing", RealFile, NoFile, ""},
        {"empty cube file", RealFile, WithBytes({}), Expected::OpenFailed(CubeFile)},
        {"version 4 header", RealFile, WithBytes(GreyBmp(108)), Expected::UnknownFormat},
        {"version 5 header", RealFile, WithBytes(GreyBmp(124)), Expected::UnknownFormat},
        {"OS/2 2.x header of 64 bytes", RealFile, WithBytes(GreyBmp(64)), Expected::UnknownFormat},
        {"pixels cut short", RealFile, WithBytes(truncated), Expected::ConversionFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spy.boxes.clear();
        HWND focus = GetFocus();
        ASSERT_EQ(focus, MainWindow);
        TempCurrentDirectory directory;
        ASSERT_TRUE(directory.Entered());
        Place(directory, FontFile, row.font);
        Place(directory, CubeFile, row.cube);
        TextureTable[FontTextureSlot] = FontSentinel;
        TextureTable[CubeTextureSlot] = CubeSentinel;
        // The font is loaded first: its read is the next one.
        Spy.failReadFile = row.font.kind == FileContent::Unreadable ? 1 : 0;

        EXPECT_EQ(LoadTextures(), 0);
        EXPECT_EQ(Spy.failReadFile, 0) << "the read that was to fail was never made";

        bool fontFails = row.font.kind != FileContent::Real;
        const char* failingPath = fontFails ? FontFile : CubeFile;
        size_t next = 0;
        ASSERT_EQ(Spy.boxes.size(), row.loaderText.empty() ? 1u : 2u);
        if (!row.loaderText.empty())
            ExpectBox(Spy.boxes[next++], row.loaderText, Expected::LoaderCaption,
                      Expected::LoaderBoxType, focus);
        ExpectBox(Spy.boxes[next], Expected::ImageFailed, failingPath, Expected::ImageFailedBoxType,
                  nullptr);

        // The failing slot keeps what it held; the other one names a texture of this context.
        uint32_t kept = fontFails ? FontSentinel : CubeSentinel;
        int failing = fontFails ? FontTextureSlot : CubeTextureSlot;
        int loaded = fontFails ? CubeTextureSlot : FontTextureSlot;
        EXPECT_EQ(TextureTable[failing], kept);
        EXPECT_NE(TextureTable[loaded], fontFails ? CubeSentinel : FontSentinel);
        EXPECT_TRUE(glIsTexture(TextureTable[loaded]));
    }
}

TEST_F(TexturesTest, OpenFailureNamesThePathAsPassedWhateverItsLength)
{
    // Longer than any path buffer, and with format directives that must stay text.
    std::string name = "data/100%s%d%n" + std::string(700, 'x') + ".bmp";
    EXPECT_EQ(LoadDibImage(name.c_str()), nullptr);
    ASSERT_EQ(Spy.boxes.size(), 1u);
    ExpectBox(Spy.boxes[0], Expected::OpenFailed(name), Expected::LoaderCaption,
              Expected::LoaderBoxType, MainWindow);

    // An empty file that exists fails the same way, also with a % in its name.
    Spy.boxes.clear();
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    directory.Write("data/50%s.bmp", {});
    EXPECT_EQ(LoadDibImage("data/50%s.bmp"), nullptr);
    ASSERT_EQ(Spy.boxes.size(), 1u);
    EXPECT_EQ(Spy.boxes[0].text, Expected::OpenFailed("data/50%s.bmp"));
}

// The file's name is the system's, in its ANSI code page, as the file functions read it; only
// the loader's own words are the program's Windows-1250 text. 0xE8 reads as two different
// letters in the two code pages wherever the system's is not 1250.
TEST_F(TexturesTest, OpenFailureShowsTheNameAsTheSystemReadsIt)
{
    const std::string name = "data/\xE8.bmp";
    EXPECT_EQ(LoadDibImage(name.c_str()), nullptr);
    ASSERT_EQ(Spy.boxes.size(), 1u);
    EXPECT_TRUE(Spy.boxes[0].wide);
    EXPECT_EQ(Spy.boxes[0].wideText, Widened(Expected::OpenFailedBefore, Windows1250CodePage) +
                                         Widened(name, CP_ACP) +
                                         Widened(Expected::OpenFailedAfter, Windows1250CodePage))
        << "the system's code page is " << GetACP();
}

TEST_F(TexturesTest, NullNameFailsWithAnEmptyNameInTheOpenFailureBox)
{
    EXPECT_EQ(LoadDibImage(nullptr), nullptr);
    ASSERT_EQ(Spy.boxes.size(), 1u);
    ExpectBox(Spy.boxes[0], Expected::OpenFailed(""), Expected::LoaderCaption,
              Expected::LoaderBoxType, MainWindow);
}

// The 4 x 4 grey picture of GreyBmp, decoded; the record is released.
void ExpectGreyImage(ImageRecord* image)
{
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 4);
    EXPECT_EQ(std::vector<unsigned char>(image->pixels, image->pixels + 4 * 4 * 3),
              std::vector<unsigned char>(4 * 4 * 3, 0x80));
    std::free(image->pixels);
    std::free(image);
}

// A handle on a file, held the way another program would hold it (to read it, to lock it, or
// to change its length while the loader reads), closed at the end.
class HeldFile
{
public:
    HeldFile(const char* path, DWORD access, DWORD sharing)
        : handle(CreateFileA(path, access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr))
    {}
    ~HeldFile()
    {
        if (Held())
            CloseHandle(handle);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return handle != INVALID_HANDLE_VALUE; }
    // Cuts the file, or adds zeros, to LENGTH bytes: another program changing it.
    bool SetLength(LONGLONG length)
    {
        LARGE_INTEGER at;
        at.QuadPart = length;
        return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    }
    // Whether another handle is open on this same file.
    bool SameFile(HANDLE other) const
    {
        BY_HANDLE_FILE_INFORMATION mine = {}, theirs = {};
        return GetFileInformationByHandle(handle, &mine) &&
               GetFileInformationByHandle(other, &theirs) &&
               mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
               mine.nFileIndexHigh == theirs.nFileIndexHigh &&
               mine.nFileIndexLow == theirs.nFileIndexLow;
    }

private:
    HANDLE handle;
};

TEST_F(TexturesTest, FileHeldOpenForWritingLoadsAndOneLockedAgainstReadersFails)
{
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    directory.Write(CubeFile, GreyBmp(40));
    {
        HeldFile writer(CubeFile, GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_TRUE(writer.Held());
        ExpectGreyImage(LoadBitmapFile(CubeFile));
        EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
    }
    const DWORD lockers[] = {GENERIC_READ, GENERIC_WRITE};
    for (DWORD access : lockers) {
        SCOPED_TRACE(access == GENERIC_READ ? "locked by a reader" : "locked by a writer");
        Spy.boxes.clear();
        HeldFile locker(CubeFile, access, 0);
        ASSERT_TRUE(locker.Held());
        EXPECT_EQ(LoadDibImage(CubeFile), nullptr);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], Expected::OpenFailed(CubeFile), Expected::LoaderCaption,
                  Expected::LoaderBoxType, MainWindow);
    }
}

// The cube file changes length after the loader has taken its size and before its read: the
// loader decodes what it read as a whole, so a file cut short is refused with the boxes of any
// unreadable picture, and one that grew loads from the bytes it had.
TEST_F(TexturesTest, FileThatChangesBeforeItsReadIsRefusedOrLoadsNeverReadPastItsEnd)
{
    const std::vector<unsigned char> grey = GreyBmp(40);
    const LONGLONG length = static_cast<LONGLONG>(grey.size());
    struct Row
    {
        const char* name;
        LONGLONG newLength;
        bool loads;
    };
    const Row rows[] = {
        {"cut inside the pixel rows", length - 20, false},
        {"cut inside the headers", 30, false},
        {"emptied", 0, false},
        {"grown by 64 KiB", length + 65536, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spy.boxes.clear();
        TempCurrentDirectory directory;
        ASSERT_TRUE(directory.Entered());
        directory.CopyFromRepository(FontFile);
        directory.Write(CubeFile, grey);
        HeldFile other(CubeFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(other.Held());
        int cubeReads = 0;
        bool changed = false;
        Spy.beforeReadFile = [&](HANDLE file) {
            if (other.SameFile(file) && ++cubeReads == 1)
                changed = other.SetLength(row.newLength);
        };
        TextureTable[CubeTextureSlot] = CubeSentinel;

        int loaded = LoadTextures();
        Spy.beforeReadFile = nullptr;

        EXPECT_EQ(cubeReads, 1);
        EXPECT_TRUE(changed) << "the cube file was not changed between its size and its read";
        if (row.loads) {
            EXPECT_EQ(loaded, 1);
            EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
            int width = 0, height = 0;
            EXPECT_EQ(TextureImage(TextureTable[CubeTextureSlot], &width, &height),
                      std::vector<unsigned char>(4 * 4 * 3, 0x80));
            continue;
        }
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(TextureTable[CubeTextureSlot], CubeSentinel);
        ASSERT_EQ(Spy.boxes.size(), 2u);
        ExpectBox(Spy.boxes[0], Expected::ConversionFailed, Expected::LoaderCaption,
                  Expected::LoaderBoxType, MainWindow);
        ExpectBox(Spy.boxes[1], Expected::ImageFailed, CubeFile, Expected::ImageFailedBoxType,
                  nullptr);
    }
}

// A file longer than any picture within the decoder's limits needs is refused by its size,
// before any read; one of just that length (a picture, then zeros) is read and loads.
TEST_F(TexturesTest, FileLongerThanAnyPictureNeedsIsRefusedUnread)
{
    const LONGLONG longest = static_cast<LONGLONG>(DibLongestFileBytes);
    for (LONGLONG length : {longest, longest + 1}) {
        SCOPED_TRACE(length);
        Spy.boxes.clear();
        TempCurrentDirectory directory;
        ASSERT_TRUE(directory.Entered());
        directory.Write(CubeFile, GreyBmp(40));
        {
            HeldFile grower(CubeFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(grower.Held());
            ASSERT_TRUE(grower.SetLength(length));
        }
        Spy.fileReads = 0;
        ImageRecord* image = LoadDibImage(CubeFile);
        if (length == longest) {
            EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
            ExpectGreyImage(image);
            continue;
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(Spy.fileReads, 0);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], Expected::ConversionFailed, Expected::LoaderCaption,
                  Expected::LoaderBoxType, MainWindow);
    }
}

TEST_F(TexturesTest, ExistenceTestComesBeforeTheLoader)
{
    EXPECT_EQ(LoadBitmapFile(nullptr), nullptr);
    EXPECT_EQ(LoadBitmapFile("data/no such picture.bmp"), nullptr);
    EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
}

TEST_F(TexturesTest, TexturesHoldTheFilesPixelsBottomRowFirst)
{
    const char* files[TextureCount] = {FontFile, CubeFile};
    for (int slot = 0; slot < TextureCount; ++slot) {
        SCOPED_TRACE(files[slot]);
        Picture picture = ReadPictureFile(files[slot]);
        ASSERT_GT(picture.width, 0);
        int width = 0, height = 0;
        std::vector<unsigned char> pixels = TextureImage(TextureTable[slot], &width, &height);
        EXPECT_EQ(width, picture.width);
        EXPECT_EQ(height, picture.height);
        EXPECT_TRUE(pixels == picture.rgb);
    }
}

TEST_F(TexturesTest, PalettePictureBecomesAnRgbTexture)
{
    BmpPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.bitCount = 8;
    picture.usedColours = 4;
    picture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    picture.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}}; // bottom row first
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    directory.CopyFromRepository(FontFile);
    directory.Write(CubeFile, BuildBmp(picture));

    ASSERT_EQ(LoadTextures(), 1);
    EXPECT_TRUE(Spy.boxes.empty());

    int width = 0, height = 0;
    std::vector<unsigned char> pixels =
        TextureImage(TextureTable[CubeTextureSlot], &width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    const std::vector<unsigned char> expected = {
        255, 0,  0,  0, 255, 0,   0, 0,   255, 10,  20, 30, // texture row 0: the file's bottom row
        10,  20, 30, 0, 0,   255, 0, 255, 0,   255, 0,  0,
    };
    EXPECT_EQ(pixels, expected);
}

// Pictures written by other programs load as their writers meant them.
TEST_F(TexturesTest, OtherProgramsPicturesLoadAsTheyWroteThem)
{
    static const char PictureCopyName[] = "picture.bmp";
    for (const RealPicture& picture : RealPictures) {
        SCOPED_TRACE(picture.name);
        std::vector<unsigned char> expected = ReadFileBytesUtf8(RealPicturePath(picture, ".rgb"));
        ASSERT_EQ(expected.size(), static_cast<size_t>(picture.width) * picture.height * 3);
        // The loader takes the program's relative ANSI names: the picture is copied in beside it.
        TempCurrentDirectory directory;
        ASSERT_TRUE(directory.Entered());
        directory.Write(PictureCopyName, ReadFileBytesUtf8(RealPicturePath(picture, ".bmp")));
        ImageRecord* image = LoadBitmapFile(PictureCopyName);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, picture.width);
        EXPECT_EQ(image->height, picture.height);
        if (image->width == picture.width && image->height == picture.height) {
            EXPECT_EQ(std::vector<unsigned char>(image->pixels, image->pixels + expected.size()),
                      expected);
        }
        std::free(image->pixels);
        std::free(image);
    }
    EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
}

bool PowerOfTwo(int32_t side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

TEST_F(TexturesTest, RowsOfAnyWidthAreUploadedAsDecoded)
{
    // 3 x width bytes a row: only width 4 would meet OpenGL's initial 4-byte row alignment.
    struct Size
    {
        int32_t width, height;
    };
    const Size sizes[] = {{1, 4}, {2, 4}, {3, 4}, {5, 4}, {6, 6}, {7, 3}, {511, 2048}};
    // A driver before OpenGL 2.0 refuses a picture whose sides are not powers of two: the
    // texture gets no image, so the cubes show white, and the loading still succeeds.
    const bool anySize = TakesAnyTextureSize();
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        PatternPicture picture = PatternBmp(size.width, size.height);
        TempCurrentDirectory directory;
        ASSERT_TRUE(directory.Entered());
        directory.CopyFromRepository(FontFile);
        directory.Write(CubeFile, picture.file);
        while (glGetError() != GL_NO_ERROR) {
        }

        ASSERT_EQ(LoadTextures(), 1);
        EXPECT_TRUE(Spy.boxes.empty()) << Spy.boxes[0].text;
        const bool taken = anySize || (PowerOfTwo(size.width) && PowerOfTwo(size.height));
        EXPECT_EQ(glGetError(), taken ? GL_NO_ERROR : GL_INVALID_VALUE);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4); // the initial value, which the rest of the program expects

        int width = 0, height = 0;
        std::vector<unsigned char> pixels =
            TextureImage(TextureTable[CubeTextureSlot], &width, &height);
        EXPECT_EQ(width, taken ? size.width : 0);
        EXPECT_EQ(height, taken ? size.height : 0);
        if (taken) {
            EXPECT_TRUE(pixels == picture.rgb);
        }
    }
}

// Blocks in use in all the heaps of the process: the C runtime's, where the loader allocates,
// and the system's.
long long HeapBlocksInUse()
{
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 256u);
    long long busy = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                ++busy;
        HeapUnlock(heaps[i]);
    }
    return busy;
}

// Every loading gives back what it took, the record and the pixel block of each picture: a
// record of 16 bytes lost at each opening is too small for any count of committed memory,
// but not for a count of blocks. Counted around repeated loadings, and around repeated
// openings of the window, which load the pictures again; the spy's own records of the calls
// are let go before each count.
TEST_F(TexturesTest, RepeatedLoadingsAndOpeningsKeepNoHeapBlock)
{
    const int repeats = 40;
    struct Row
    {
        const char* name;
        std::function<bool()> once;
    };
    const Row rows[] = {
        {"loadings",
         [] {
             if (!LoadTextures())
                 return false;
             glDeleteTextures(TextureCount, TextureTable);
             return true;
         }},
        {"openings",
         [] {
             CloseRenderWindow();
             return OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0) == 1;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.once()); // whatever the first one keeps for good
        Spy = PlatformSpyState();
        const long long before = HeapBlocksInUse();
        for (int i = 0; i < repeats; ++i)
            ASSERT_TRUE(row.once());
        Spy = PlatformSpyState();
        const long long grown = HeapBlocksInUse() - before;
        EXPECT_LT(grown, repeats) << grown << " blocks more after " << repeats << " " << row.name;
    }
}

// malloc of the test program, failing once for a block of one size.
std::size_t FailingSize = 0;
void*(__cdecl* RealMalloc)(std::size_t) = nullptr;

void* __cdecl MallocFailingOnce(std::size_t size)
{
    if (size != 0 && size == FailingSize) {
        FailingSize = 0;
        return nullptr;
    }
    return RealMalloc(size);
}

// Each of the loader's three blocks refused in turn: the file's bytes, the record and the
// pixel block, of three sizes for the 4 x 4 grey picture.
TEST_F(TexturesTest, EachRefusedAllocationShowsOutOfMemory)
{
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    const std::vector<unsigned char> grey = GreyBmp(40);
    directory.Write(CubeFile, grey);
    struct Row
    {
        const char* name;
        std::size_t size;
    };
    const Row rows[] = {
        {"the file's bytes", grey.size()},
        {"the record", sizeof(ImageRecord)},
        {"the pixel block", 4 * 4 * 3},
    };
    RealMalloc = PatchImportAs("msvcrt.dll", "malloc", &MallocFailingOnce);
    ASSERT_NE(RealMalloc, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spy.boxes.clear();
        FailingSize = row.size;
        ImageRecord* image = LoadDibImage(CubeFile);
        EXPECT_EQ(FailingSize, 0u) << "no block of " << row.size << " bytes was asked for";
        FailingSize = 0;
        EXPECT_EQ(image, nullptr);
        ASSERT_EQ(Spy.boxes.size(), 1u);
        ExpectBox(Spy.boxes[0], Expected::OutOfMemory, Expected::LoaderCaption,
                  Expected::LoaderBoxType, MainWindow);
    }
    // Given enough memory, the same file loads.
    Spy.boxes.clear();
    ExpectGreyImage(LoadDibImage(CubeFile));
    EXPECT_TRUE(Spy.boxes.empty());
}

// The boxes come while the new window is up, font first; then the opening tears down and
// reports the failed scene.
class TextureOpeningTest : public ShellTest
{};

TEST_F(TextureOpeningTest, BothFilesMissingFailTheOpeningAfterTwoBoxes)
{
    TempCurrentDirectory directory;
    ASSERT_TRUE(directory.Entered());
    EXPECT_EQ(OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0), 0);

    ASSERT_EQ(Spy.boxes.size(), 3u);
    ExpectBox(Spy.boxes[0], Expected::ImageFailed, FontFile, Expected::ImageFailedBoxType, nullptr);
    ExpectBox(Spy.boxes[1], Expected::ImageFailed, CubeFile, Expected::ImageFailedBoxType, nullptr);
    ExpectBox(Spy.boxes[2], Expected::SceneFailed, Expected::SetupCaption, Expected::SetupBoxType,
              nullptr);
    EXPECT_NE(Spy.boxes[0].mainWindow, nullptr);
    EXPECT_NE(Spy.boxes[1].mainWindow, nullptr);
    EXPECT_EQ(Spy.boxes[2].mainWindow, nullptr);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(RenderContext, nullptr);
}

} // namespace
