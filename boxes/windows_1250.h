#pragma once

#include <cstddef>

// The program's own texts are Windows-1250 bytes. Shown through the wide API after this fixed
// conversion, they read the same on a system of any code page; through the ANSI API the
// system would read them in its own one.

// The UTF-16 unit of one Windows-1250 byte. The five bytes the code page leaves unassigned
// (0x81, 0x83, 0x88, 0x90, 0x98) give the control character of the same number, as the
// system's own conversion of the code page does.
char16_t Windows1250Unit(unsigned char byte);

// Writes TEXT as UTF-16 into OUT, at most ROOM units with the closing 0 (nothing when ROOM is
// 0), and returns the number of units TEXT needs without the 0: a text that does not fit is
// cut, and the caller can tell. UNIT is char16_t, or the platform's 16-bit wchar_t.
template <typename Unit>
std::size_t Windows1250ToUtf16(const char* text, Unit* out, std::size_t room)
{
    static_assert(sizeof(Unit) == 2, "UTF-16 units are two bytes");
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        if (length + 1 < room)
            out[length] =
                static_cast<Unit>(Windows1250Unit(static_cast<unsigned char>(text[length])));
    }
    if (room > 0)
        out[length < room ? length : room - 1] = 0;
    return length;
}
