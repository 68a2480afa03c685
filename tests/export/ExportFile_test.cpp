#include "export/ExportFile.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(ExportFileErrors, SystemErrorNumbersGiveTheRunTimeErrors)
{
    struct Case {
        int systemError;
        const char* fileName;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "/missing.txt", 2, "File not found"},
        {ENOENT, "/no-such-folder-of-kredora/x.txt", 3, "Invalid filename"},
        {ENOENT, "", 3, "Invalid filename"},
        {ENOTDIR, "/x.txt", 3, "Invalid filename"},
        {ENAMETOOLONG, "/x.txt", 3, "Invalid filename"},
        {EINVAL, "/x.txt", 3, "Invalid filename"},
        {EMFILE, "/x.txt", 4, "Too many open files"},
        {ENFILE, "/x.txt", 4, "Too many open files"},
        {EACCES, "/x.txt", 5, "File access denied"},
        {EPERM, "/x.txt", 5, "File access denied"},
        {EROFS, "/x.txt", 5, "File access denied"},
        {EISDIR, "/x.txt", 5, "File access denied"},
        {ENOSPC, "/x.txt", 101, "Disk full"},
        {EDQUOT, "/x.txt", 101, "Disk full"},
        // numbers that equal a listed code but mean something else
        {EINTR, "/x.txt", EINTR, "I/O error 4"},
        {EIO, "/x.txt", EIO, "I/O error 5"},
        {ESRCH, "/x.txt", ESRCH, "I/O error 3"},
        {ENETUNREACH, "/x.txt", ENETUNREACH, "I/O error 101"},
        // a file too large for its file system is no full disk
        {EFBIG, "/x.txt", EFBIG, "I/O error 27"},
        {EPIPE, "/x.txt", EPIPE, "I/O error 32"},
        {EBADF, "/x.txt", EBADF, "I/O error 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.systemError) + " " + c.fileName);
        const EInOutError error = TExportFile::RunTimeError(c.systemError, c.fileName);
        EXPECT_EQ(error.ErrorCode, c.code);
        EXPECT_STREQ(error.what(), c.text);
    }
}
