#pragma once

#include <string>

// The text without the blanks and control characters (bytes up to 0x20) at either end; the
// bytes above 0x7F are letters of Windows-1251 or parts of UTF-8 and stay.
std::string TrimBlanksAndControls(const std::string& text);
