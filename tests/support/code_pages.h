#pragma once

#include <string>

#include <windows.h>

// The tests' own readings of texts, by the system's tables of the code pages, never the
// program's conversion.
constexpr UINT Windows1250CodePage = 1250;

// TEXT, bytes of CODE_PAGE (CP_ACP: the system's), as UTF-16.
std::wstring Widened(const std::string& text, UINT codePage);
// TEXT in bytes of CODE_PAGE; a letter the code page lacks reads "?".
std::string Narrowed(const std::wstring& text, UINT codePage);
