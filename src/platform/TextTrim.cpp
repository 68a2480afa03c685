/*
 * Narrows a window from both ends, comparing bytes as unsigned so those above 0x7F never count as
 * negative.
 */
#include "TextTrim.h"

std::string TrimBlanksAndControls(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}
