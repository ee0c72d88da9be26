#pragma once

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

// Whole files read by the tests. On Windows a file is opened by its wide name: the system's
// ANSI code page may not spell every letter of the checkout's folders.

// Reads all of FILE into BYTES and closes it.
inline void ReadOpenFile(std::FILE* file, std::vector<unsigned char>* bytes)
{
    unsigned char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    std::fclose(file);
}

#ifdef _WIN32
// The file NAME's bytes into BYTES; 0 when it cannot be opened.
inline int ReadFileBytesWide(const std::wstring& name, std::vector<unsigned char>* bytes)
{
    std::FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr)
        return 0;
    ReadOpenFile(file, bytes);
    return 1;
}
#endif

// The bytes of the file at PATH, in UTF-8; empty when it cannot be read.
inline std::vector<unsigned char> ReadFileBytesUtf8(const std::string& path)
{
    std::vector<unsigned char> bytes;
#ifdef _WIN32
    std::wstring wide(path.size() + 1, L'\0');
    int units =
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    if (units > 0) {
        wide.resize(units - 1);
        ReadFileBytesWide(wide, &bytes);
    }
#else
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
        ReadOpenFile(file, &bytes);
#endif
    return bytes;
}
