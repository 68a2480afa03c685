/*
 * Checks how an export file reports system errors and how it replaces its target. RunTimeError
 * maps an errno value and a file name to a code and text. For writing, HoldExisting reserves a
 * file that is already there, Rewrite and WriteLine prepare the new content, and Commit puts it in
 * place. A writer destroyed before Commit leaves the target as it was.
 */
#include "export/ExportFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

TEST(ExportFileErrors, SystemErrorNumbersGiveTheRunTimeErrors)
{
    struct Case {
        int systemError;
        const char* fileName;
        int code;
        const char* text;
    };
    // ENOENT alone is split by the file name: code 2 if the folder exists, as for a file in the
    // root, and code 3 if the folder is missing or the name is empty.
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
        // The code alone is ambiguous: EMFILE maps to 4, and EINTR, which is 4 itself, keeps its
        // number. The text checked next tells the two apart.
        EXPECT_EQ(error.ErrorCode, c.code);
        EXPECT_STREQ(error.what(), c.text);
    }
}

TEST(ExportFile, ReplacesTheFileWholeOnCommitAndTellsTheRunTimeErrors)
{
    // mkdtemp writes the final name into its argument, so this has to be a writable array.
    char pattern[] = "/tmp/kredora-export-file-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string path = folder + "/Import_Sales.txt";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the file is held.
    std::ofstream(path, std::ios::binary) << "old\r\n";
    // Opens the path anew for each look, so it sees whichever file bears the name at that moment.
    const auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        TExportFile file;
        file.HoldExisting(path);
        // The hold works between two objects of the same process, not just between processes.
        TExportFile other;
        try {
            other.HoldExisting(path);
            ADD_FAILURE() << "another export took the held file";
        } catch (const EExportFileBusy& busy) {
            EXPECT_EQ(busy.FileName, path);
            EXPECT_STREQ(busy.what(), ("Another export is writing the file " + path).c_str());
        }
        file.Rewrite(path);
        file.WriteLine("new");
        EXPECT_EQ(read(), "old\r\n") << "replaced before its side was complete";
        file.Commit();
        EXPECT_EQ(read(), "new\r\n");
    }
    {
        // Goes out of scope without Commit, so "half" must never reach the path.
        TExportFile unfinished;
        unfinished.Rewrite(path);
        unfinished.WriteLine("half");
    }
    EXPECT_EQ(read(), "new\r\n");
    TExportFile missing;
    try {
        missing.Rewrite(folder + "/no/such/folder.txt");
        ADD_FAILURE() << "a file in a missing folder";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, 3);
        EXPECT_STREQ(error.what(), "Invalid filename");
    }
    std::filesystem::remove_all(folder);
}
