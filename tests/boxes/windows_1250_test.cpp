#include "boxes/windows_1250.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// The C library's own reading of one byte in Windows-1250, or -1 where it has none.
int LibraryReading(unsigned char byte)
{
    iconv_t conversion = iconv_open("UTF-16LE", "WINDOWS-1250");
    EXPECT_NE(conversion, (iconv_t)-1) << "the C library has no Windows-1250";
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    std::size_t left = 1;
    std::size_t room = sizeof out;
    std::size_t done = iconv(conversion, &from, &left, &to, &room);
    iconv_close(conversion);
    if (done == (std::size_t)-1 || room != 2)
        return -1;
    return out[0] | out[1] << 8;
}

} // namespace

// Every assigned byte reads as the C library reads it; the five unassigned ones give the
// control character of their own number, as the system's conversion does.
TEST(Windows1250Test, EveryByteReadsAsTheCodePageSays)
{
    const unsigned char unassigned[] = {0x81, 0x83, 0x88, 0x90, 0x98};
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        int expected = LibraryReading(static_cast<unsigned char>(byte));
        if (std::memchr(unassigned, byte, sizeof unassigned)) {
            EXPECT_EQ(expected, -1) << "the C library reads an unassigned byte";
            expected = byte;
        }
        EXPECT_EQ(Windows1250Unit(static_cast<unsigned char>(byte)), expected);
    }
    EXPECT_EQ(Windows1250Unit(0), 0);
}

TEST(Windows1250Test, TextsConvertWholeOrCutWithTheirLengthTold)
{
    struct Case
    {
        const char* text;
        std::size_t room;
        std::u16string written; // what OUT holds up to its closing 0
        std::size_t length;
    };
    const Case cases[] = {
        {"Chyba na\xE8\xEDtania obr\xE1zka.", 64, u"Chyba na\u010D\u00EDtania obr\u00E1zka.", 24},
        {"Chyba pri inicializ\xE1"
         "cii.",
         64, u"Chyba pri inicializ\u00E1cii.", 24},
        {"\x8A\x9A\x8E\x9E \xC8\xE8 \xBC\xBE", 64,
         u"\u0160\u0161\u017D\u017E \u010C\u010D \u013D\u013E", 10},
        {"", 8, u"", 0},
        {"Velmora", 8, u"Velmora", 7}, // exactly fits with its 0
        {"Velmora", 7, u"Velmor", 7},  // one short: cut, the length still whole
        {"na\xE8", 1, u"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char16_t out[72];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(Windows1250ToUtf16(c.text, out, c.room), c.length);
        EXPECT_EQ(std::u16string(out), c.written);
        EXPECT_EQ(out[c.room], u'#') << "written past the room";
    }
}

TEST(Windows1250Test, NoRoomWritesNothing)
{
    char16_t out[2] = {u'#', u'#'};
    EXPECT_EQ(Windows1250ToUtf16("abc", out, 0), 3u);
    EXPECT_EQ(out[0], u'#');
}
