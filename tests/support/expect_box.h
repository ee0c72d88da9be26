#pragma once

#include <string>

#include <windows.h>

#include "tests/support/platform_spy.h"

// How a box reached the platform: every box of the program through the wide API, so that it
// reads the same on a system of any code page; only the start question through the ANSI one.
enum class BoxApi
{
    Wide,
    Ansi,
};

// Expects the recorded box to show TEXT under CAPTION (Windows-1250 bytes, compared as the
// UTF-16 the user reads), as a box of TYPE owned by OWNER, shown through API.
void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner = nullptr, BoxApi api = BoxApi::Wide);

// Expects the box that really opened to show TEXT under CAPTION, unowned, with the buttons and
// the icon that a box of TYPE has on screen.
void ExpectShownBox(const ShownBoxRecord& box, const std::string& text, const std::string& caption,
                    UINT type);
