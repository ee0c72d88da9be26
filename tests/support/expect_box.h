#pragma once

#include <string>

#include <windows.h>

#include "tests/support/platform_spy.h"

// Expects the recorded box to show TEXT under CAPTION, as a box of TYPE owned by OWNER.
void ExpectBox(const MessageBoxRecord& box, const std::string& text, const std::string& caption,
               UINT type, HWND owner = nullptr);
