#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// Errors of the program are exceptions that carry a message text (UTF-8).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A failed check of a programming error; the text names the check, the source file and line.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// A value that cannot be converted (text to number, date and the like).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file-system error with the run-time error code a Windows user would read
// (2 file not found, 3 invalid filename, 5 access denied, 101 disk full, ...).
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, int errorCode, std::string fileName = std::string())
        : Exception(message), ErrorCode(errorCode), FileName(std::move(fileName)) {}
    int ErrorCode;
    // The file the error met, when known; not part of the message, which callers show as it is.
    std::string FileName;
};

// "%s (%s, line %d)": the check's text, the source file name and the line.
std::string AssertionMessage(const std::string& text, const char* file, int line);

[[noreturn]] void RaiseAssertion(const std::string& text, const char* file, int line);

#define KREDORA_ASSERT(condition, text)                                \
    do {                                                               \
        if (!(condition)) RaiseAssertion((text), __FILE__, __LINE__);  \
    } while (false)
