#pragma once

#include <string>

#include <windows.h>

#include "tests/support/platform_spy.h"

// Expects the recorded box to show TEXT under CAPTION, as a box of TYPE owned by OWNER.
void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner = nullptr);

// Expects the box that really opened to show TEXT under CAPTION, unowned, with the buttons and
// the icon that a box of TYPE has on screen.
void ExpectShownBox(const ShownBoxRecord& box, const std::string& text, const std::string& caption,
                    UINT type);
