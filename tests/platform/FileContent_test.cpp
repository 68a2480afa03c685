/*
 * Opens paths through TFileContent with a byte limit and compares what Open returns, the text of
 * Error and the size of Content. The cases run from a regular file through devices, a folder and a
 * missing name to a pipe whose writer never stops by itself. Wherever Open refuses, Content has to
 * be empty too.
 */
#include "platform/FileContent.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What cannot be an input is refused at once, and what is read stops at its bound: an endless
// device or pipe never fills the memory.
TEST(FileContent, RefusesDevicesAndBoundsWhatItReads)
{
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    const std::string small = base + "/small.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a case reads it.
    std::ofstream(small, std::ios::binary) << std::string(3000, 'x');
    // The limit is inclusive: 3000 bytes pass a limit of 3000 and fail one of 2999.
    const struct {
        std::string Path;
        std::size_t MaxBytes;
        bool Readable;
        std::string Error;
    } cases[] = {
        {small, 3000, true, ""},
        {small, 2999, false, "more than 2999 bytes, too large to be read"},
        {"/dev/zero", TFileContent::DefaultMaxBytes, false, "not a regular file, a pipe or a terminal"},
        {"/dev/urandom", TFileContent::DefaultMaxBytes, false, "not a regular file, a pipe or a terminal"},
        {"/dev/null", TFileContent::DefaultMaxBytes, false, "not a regular file, a pipe or a terminal"},
        {base, TFileContent::DefaultMaxBytes, false, "Is a directory"},
        {base + "/none", TFileContent::DefaultMaxBytes, false, "No such file or directory"},
        // a regular file whose length is not what it said while it was read
        {"/proc/self/status", TFileContent::DefaultMaxBytes, false, "the file changed while it was read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " " + std::to_string(c.MaxBytes));
        TFileContent content;
        EXPECT_EQ(content.Open(c.Path, c.MaxBytes), c.Readable);
        EXPECT_EQ(content.Error(), c.Error);
        EXPECT_EQ(content.Content().size(), c.Readable ? 3000u : 0u);
    }
}

TEST(FileContent, AnEndlessPipeStopsAtTheBound)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Once no reader is left, a write raises SIGPIPE, which by default ends the whole process.
    // Ignored, it makes write return -1 instead, and the loop ends.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([fd = fds[1]] {
        const std::string block(4096, 'y');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    });
    TFileContent content;
    EXPECT_FALSE(content.Open("/dev/fd/" + std::to_string(fds[0]), std::size_t{2} << 20));
    EXPECT_EQ(content.Error(), "more than 2 MiB without an end, too large to be read");
    EXPECT_TRUE(content.Content().empty());
    ::close(fds[0]);
    // The join has to follow the close: a writer blocked on a full pipe wakes only when someone
    // reads or the last reader is gone.
    writer.join();
}
