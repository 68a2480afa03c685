/*
 * Builds the message of a failed check and throws it.
 */
#include "Exception.h"

#include <cstring>

std::string AssertionMessage(const std::string& text, const char* file, int line)
{
    // Drops the directories: "src/platform/A.cpp" becomes "A.cpp".
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    return text + " (" + name + ", line " + std::to_string(line) + ")";
}

void RaiseAssertion(const std::string& text, const char* file, int line)
{
    throw EAssertionFailed(AssertionMessage(text, file, line));
}
