#include "render/dib_loader.h"

#include <string>

#include <windows.h>

static void ShowLoaderError(const std::string& text)
{
    MessageBoxA(GetFocus(), text.c_str(), "Error", MB_OK);
}

// The open-failure text names the path; built by concatenation, so any length is safe.
static std::string OpenFailureText(const char* name)
{
    std::string text = DibStatusText(DibStatus::OpenFailed);
    std::string::size_type mark = text.find("%s");
    if (mark != std::string::npos)
        text.replace(mark, 2, name);
    return text;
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
    LARGE_INTEGER size = {};
    // An empty file cannot be mapped: it counts as one that cannot be opened.
    HANDLE mapping = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) {
        if (mapping)
            CloseHandle(mapping);
        CloseHandle(file);
        ShowLoaderError(OpenFailureText(name));
        return nullptr;
    }

    ImageRecord* image = nullptr;
    DibStatus status = DecodeDibImage(static_cast<const unsigned char*>(view),
                                      static_cast<std::size_t>(size.QuadPart), &image);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
    if (status != DibStatus::Ok) {
        ShowLoaderError(status == DibStatus::OpenFailed ? OpenFailureText(name)
                                                        : std::string(DibStatusText(status)));
        return nullptr;
    }
    return image;
}
