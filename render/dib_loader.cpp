#include "render/dib_loader.h"

#include <cstdlib>
#include <string>

#include <windows.h>

#include "boxes/message_box.h"
#include "boxes/windows_1250.h"

static void ShowLoaderError(const std::wstring& text)
{
    ShowWideMessageBox(GetFocus(), text.c_str(), "Error", MB_OK);
}

// The loader's own texts are the program's Windows-1250 bytes.
static std::wstring FromWindows1250(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    Windows1250ToUtf16(text.c_str(), &wide[0], wide.size() + 1);
    return wide;
}

// A file name is the system's: CreateFileA reads it in the ANSI code page, and so is it shown.
static std::wstring FromAnsiCodePage(const char* name)
{
    int units = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (units <= 1)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units - 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], units);
    return wide;
}

// The open-failure text names the path; built by concatenation, so any length is safe.
static std::wstring OpenFailureText(const char* name)
{
    std::string text = DibStatusText(DibStatus::OpenFailed);
    std::string::size_type mark = text.find("%s");
    if (mark == std::string::npos)
        return FromWindows1250(text);
    return FromWindows1250(text.substr(0, mark)) + FromAnsiCodePage(name) +
           FromWindows1250(text.substr(mark + 2));
}

// Reads the whole file into a new malloc block in one read of the size it has now, so that the
// decoder works on a copy that cannot change under it: a file that another program shortens
// meanwhile gives a short read, never a fault. A file longer than any picture needs is refused
// before it is read. Returns Ok, or the status whose box the caller shows.
static DibStatus ReadWholeFile(HANDLE file, unsigned char** bytes, DWORD* length)
{
    LARGE_INTEGER size = {};
    // An empty file counts as one that cannot be opened.
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0)
        return DibStatus::OpenFailed;
    if ((unsigned long long)size.QuadPart > DibLongestFileBytes)
        return DibStatus::ConversionError;
    *length = (DWORD)size.QuadPart;
    *bytes = static_cast<unsigned char*>(std::malloc(*length));
    if (!*bytes)
        return DibStatus::OutOfMemory;
    DWORD got = 0;
    if (!ReadFile(file, *bytes, *length, &got, nullptr))
        return DibStatus::OpenFailed;
    // The file changed between the size and the read: what was read is not the file.
    if (got != *length)
        return DibStatus::ConversionError;
    return DibStatus::Ok;
}

ImageRecord* LoadDibImage(const char* name)
{
    // No name, no file: the open-failure box shows the name as empty.
    if (!name) {
        ShowLoaderError(OpenFailureText(""));
        return nullptr;
    }
    // Write sharing too, as the existence test's fopen has it: a file that another program
    // holds open for writing, while letting others read, loads like any other.
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ShowLoaderError(OpenFailureText(name));
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    DWORD length = 0;
    DibStatus status = ReadWholeFile(file, &bytes, &length);
    CloseHandle(file);
    ImageRecord* image = nullptr;
    if (status == DibStatus::Ok)
        status = DecodeDibImage(bytes, length, &image);
    std::free(bytes);
    if (status != DibStatus::Ok) {
        ShowLoaderError(status == DibStatus::OpenFailed ? OpenFailureText(name)
                                                        : FromWindows1250(DibStatusText(status)));
        return nullptr;
    }
    return image;
}
