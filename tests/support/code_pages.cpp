/*
 * Converts between the bytes of a code page and UTF-16 in two calls each way: the first measures,
 * the second fills a string of that size.
 */
#include "tests/support/code_pages.h"

std::wstring Widened(const std::string& text, UINT codePage)
{
    int units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    // The count includes the closing null: 1 is an empty text, 0 a failed conversion.
    if (units <= 1)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], units);
    wide.pop_back();
    return wide;
}

std::string Narrowed(const std::wstring& text, UINT codePage)
{
    int bytes = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, &narrow[0], bytes, nullptr, nullptr);
    // "ab" measures 3 bytes and leaves 2.
    narrow.pop_back();
    return narrow;
}
