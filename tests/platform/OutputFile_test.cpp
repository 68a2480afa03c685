/*
 * Checks that TOutputFile collects new content in a temporary beside the target and puts it in
 * place only on Commit, and that WriteWholeFile does the same in one call. The order is Begin,
 * Write, Commit; Abandon, or destruction without a Commit, drops the content. An exclusive writer
 * also locks its target, in Begin or earlier through Hold. Pipes, devices and descriptor names are
 * written in place instead. Every test has a folder of its own, so a listing of it shows any
 * temporary left behind.
 */
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// GoogleTest makes a new fixture object for each test, so the folder is not shared; the umask
// belongs to the whole process and has to be put back.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kredora-output-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        // umask returns the earlier mask, which TearDown restores. With 022 a file created with
        // 0666 gets 0644, whatever the shell had set.
        m_umask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        std::error_code ignored;
        // Entries can be removed only from a folder its owner may write to. The error_code
        // overloads keep a failed cleanup from throwing.
        fs::permissions(m_folder, fs::perms::owner_all, ignored);
        fs::remove_all(m_folder, ignored);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The default-made iterator marks the end of the stream. A file that cannot be opened
        // gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static struct stat Stat(const std::string& path)
    {
        // lstat describes a link itself and not the file it points to. When it fails, the test is
        // marked as failed and the zeroed structure is returned.
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_folder;
    mode_t m_umask = 022;
};

using TNames = std::vector<std::string>;

} // namespace

TEST_F(OutputFileTest, NewFileAppearsWholeOnCommitOnlyWithTheUmasksMode)
{
    const std::string target = Path("out.txt");
    {
        TOutputFile file(target);
        file.Begin();
        file.Write("line 1\r\n");
        file.Write(std::string(200000, 'x'));
        EXPECT_FALSE(fs::exists(target)) << "nothing in place before the commit";
        ASSERT_EQ(Names().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix. The temporary lies in the target's own folder, where a rename stays within one
        // file system.
        EXPECT_EQ(Names()[0].rfind(".out.txt.", 0), 0u) << Names()[0];
        file.Commit();
    }
    EXPECT_EQ(Read(target), "line 1\r\n" + std::string(200000, 'x'));
    // The mask 07777 drops the file type bits and leaves the permissions: 0666 without 022 is
    // 0644.
    EXPECT_EQ(Stat(target).st_mode & 07777, 0644u);
    EXPECT_EQ(Names(), TNames{"out.txt"});
}

TEST_F(OutputFileTest, AnUncommittedContentLeavesTheEarlierFileAsItWasAndNoTemporary)
{
    const std::string target = Path("out.txt");
    Put(target, "January\r\n");
    ::chmod(target.c_str(), 0640);
    // A time far in the past makes any later write to the file visible as a changed modification
    // time.
    const struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, target.c_str(), old, 0);
    const struct stat before = Stat(target);
    // The first round leaves through Abandon, the second through an exception whose unwinding
    // destroys the writer.
    for (const bool raise : {false, true}) {
        try {
            TOutputFile file(target);
            file.Begin();
            file.Write(std::string(100000, 'F'));
            if (raise)
                throw std::runtime_error("a failure half way");
            file.Abandon();
        } catch (const std::runtime_error&) {
        }
        const struct stat after = Stat(target);
        EXPECT_EQ(Read(target), "January\r\n");
        // The same inode shows that the file itself stayed, not a copy with equal content.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_sec, 1000000);
        EXPECT_EQ(Names(), TNames{"out.txt"});
    }
    {
        TOutputFile created(Path("new.txt"));
        created.Begin();
        created.Write("x");
    }
    EXPECT_EQ(Names(), TNames{"out.txt"}) << "a file that did not exist is not left behind";
}

TEST_F(OutputFileTest, ReplacedFileKeepsTheEarlierModeAndOwnerOnlyOneGetsOwnerOnly)
{
    // 0640 and 0604 differ from the 0644 a new file would get under this umask, so they can only
    // come from the earlier file.
    const struct {
        mode_t earlier;
        TNewFileAccess access;
        mode_t expected;
    } cases[] = {
        {0640, TNewFileAccess::Shared, 0640},
        {0604, TNewFileAccess::Shared, 0604},
        {0644, TNewFileAccess::OwnerOnly, 0600},
    };
    for (const auto& c : cases) {
        const std::string target = Path("out.txt");
        // The stream empties an existing file but keeps its mode, so each round has to set the
        // mode again afterwards.
        Put(target, "old");
        ::chmod(target.c_str(), c.earlier);
        ASSERT_TRUE(WriteWholeFile(target, "new", {c.access, false}));
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(Stat(target).st_mode & 07777, c.expected) << std::oct << c.earlier;
    }
    // The owner too, where the system lets the writer give it (root).
    if (::geteuid() == 0) {
        const std::string target = Path("owned.txt");
        Put(target, "old");
        ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
        ASSERT_TRUE(WriteWholeFile(target, "new"));
        EXPECT_EQ(Stat(target).st_uid, 1234u);
        EXPECT_EQ(Stat(target).st_gid, 2345u);
    }
    ASSERT_TRUE(WriteWholeFile(Path("secret.reg"), "pw", {TNewFileAccess::OwnerOnly, false}));
    EXPECT_EQ(Stat(Path("secret.reg")).st_mode & 07777, 0600u);
}

TEST_F(OutputFileTest, SymbolicLinkStaysALinkAndTheFileItNamesIsReplaced)
{
    fs::create_directory(Path("real"));
    Put(Path("real/out.txt"), "old");
    // A relative link is resolved from the folder the link lies in, not from the working
    // directory.
    fs::create_symlink("real/out.txt", Path("link.txt"));
    // The target does not exist yet: the write has to create it at the far end of the link and
    // leave the link alone.
    fs::create_symlink(Path("real/new.txt"), Path("dangling.txt"));
    ASSERT_TRUE(WriteWholeFile(Path("link.txt"), "through the link"));
    ASSERT_TRUE(WriteWholeFile(Path("dangling.txt"), "created"));
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.txt")));
    EXPECT_EQ(Read(Path("real/out.txt")), "through the link");
    EXPECT_EQ(Read(Path("real/new.txt")), "created");
    EXPECT_EQ(Names(), (TNames{"dangling.txt", "link.txt", "real"}));
}

TEST_F(OutputFileTest, DevicesFifosAndDescriptorNamesAreWrittenInPlace)
{
    // A null device of the test's own, where the system lets it make one (never the system's:
    // a writer that replaced it would break the machine).
    const std::string device = Path("null");
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        ASSERT_TRUE(WriteWholeFile(device, "nothing"));
        EXPECT_TRUE(S_ISCHR(Stat(device).st_mode));
        fs::remove(device);
    }

    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader comes only after the writer waits for one.
    std::thread reader([&] {
        std::this_thread::yield();
        received = Read(fifo);
    });
    // Opening a FIFO for writing waits for a reader, and 300000 bytes exceed the 64 KiB a Linux
    // pipe holds by default, so the other thread must read while this one writes.
    const bool written = WriteWholeFile(fifo, std::string(300000, 'f'));
    // received belongs to the reader thread until the join; only then may it be looked at.
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), 300000u);
    EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // These 18 bytes fit into the pipe's buffer, so no second thread is needed to read them during
    // the write.
    ASSERT_TRUE(WriteWholeFile("/dev/fd/" + std::to_string(pipeFds[1]), "via the descriptor"));
    ::close(pipeFds[1]);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(::read(pipeFds[0], buffer, sizeof buffer))),
              "via the descriptor");
    ::close(pipeFds[0]);

    // A regular file behind a descriptor (a shell's "> log") is appended to, not replaced.
    const std::string log = Path("log.txt");
    Put(log, "before\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    const ino_t inode = Stat(log).st_ino;
    ASSERT_TRUE(WriteWholeFile("/proc/self/fd/" + std::to_string(fd), "report\n"));
    ::close(fd);
    EXPECT_EQ(Read(log), "before\nreport\n");
    // A replaced log would have a new inode, and a shell still holding the old descriptor would go
    // on writing to a file without a name.
    EXPECT_EQ(Stat(log).st_ino, inode);
}

TEST_F(OutputFileTest, FailuresNameTheCauseAndLeaveNothing)
{
    fs::create_directory(Path("folder"));
    fs::create_directory(Path("locked"));
    Put(Path("locked/out.txt"), "kept");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {Path("missing/out.txt"), ENOENT},
        {Path("folder"), EISDIR},
        {Path("locked/out.txt"), EACCES},
        {"", ENOENT},
    };
    // Without write permission the existing file can still be found, but no temporary can be
    // created beside it.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& c : cases) {
        // Root passes the permission check, so EACCES cannot be brought about.
        if (c.error == EACCES && ::geteuid() == 0)
            continue;
        TOutputFile file(c.path);
        try {
            file.Begin();
            // Reached only when Begin did not throw; the failure is recorded and the next case
            // still runs.
            ADD_FAILURE() << c.path;
        } catch (const EOutputFileError& error) {
            EXPECT_EQ(error.SystemError, c.error) << c.path;
        }
    }
    // TearDown restores only the permissions of the outer folder, so this one must be writable
    // again before it can be emptied.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    EXPECT_EQ(Read(Path("locked/out.txt")), "kept");
    EXPECT_EQ(Names(), (TNames{"folder", "locked"}));

    // A socket takes no file's content: an error at once, not a wait for a reader.
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket");
    // sun_path is a short fixed array. Copying one byte less than its size into the zeroed
    // structure keeps a null at the end.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    TOutputFile toSocket(socketPath);
    try {
        toSocket.Begin();
        ADD_FAILURE() << "a socket was opened";
    } catch (const EOutputFileError& error) {
        // ENXIO is what open reports on Linux for a socket's name.
        EXPECT_EQ(error.SystemError, ENXIO);
    }
    ::close(socketFd);
    EXPECT_TRUE(fs::is_socket(socketPath));
    fs::remove(socketPath);
    std::string problem;
    // Where Begin throws, WriteWholeFile returns false and hands the system's text for the error
    // to the caller.
    EXPECT_FALSE(WriteWholeFile(Path("missing/out.txt"), "x", {}, &problem));
    EXPECT_EQ(problem, std::strerror(ENOENT));
}

TEST_F(OutputFileTest, ALongNameStillGetsItsTemporaryBeside)
{
    // Linux file systems usually allow 255 bytes in a name. A temporary carrying all 250 of these
    // would have only five left for its dots and a distinct ending.
    const std::string target = Path(std::string(250, 'n'));
    ASSERT_TRUE(WriteWholeFile(target, "long"));
    EXPECT_EQ(Read(target), "long");
}

TEST_F(OutputFileTest, ExclusiveWritersMeetEachOthersLockAlsoAfterTheRename)
{
    const std::string target = Path("Import_Delivery.txt");
    Put(target, "January\r\n");
    const TOutputFileOptions exclusive{TNewFileAccess::Shared, true};
    // Held by pointer so that the writer, and its lock with it, can be ended in the middle of the
    // test.
    auto first = std::make_unique<TOutputFile>(target, exclusive);
    first->Hold();
    {
        TOutputFile second(target, exclusive);
        // Both writers live in one process, where classic fcntl record locks never conflict, so
        // this passes only with a lock of another kind.
        EXPECT_THROW(second.Hold(), EOutputFileBusy);
    }
    first->Begin();
    first->Write("February\r\n");
    first->Commit();
    {
        // The name now points to the new file, which the first writer locked before the rename.
        TOutputFile second(target, exclusive);
        EXPECT_THROW(second.Hold(), EOutputFileBusy);
    }
    EXPECT_EQ(Names(), TNames{"Import_Delivery.txt"}) << "a writer that meets a lock creates nothing";
    // Commit did not release the lock; the writer's destruction does, and only then can the next
    // exclusive write succeed.
    first.reset();
    ASSERT_TRUE(WriteWholeFile(target, "March\r\n", exclusive));
    EXPECT_EQ(Read(target), "March\r\n");
}

TEST_F(OutputFileTest, AnExclusiveWriterHoldsANewNameFromTheStartAndLeavesNothingWhenItFails)
{
    const std::string target = Path("new.txt");
    const TOutputFileOptions exclusive{TNewFileAccess::Shared, true};
    {
        TOutputFile first(target, exclusive);
        first.Begin();
        first.Write("first");
        TOutputFile second(target, exclusive);
        // Nothing has been committed, yet the name is already taken: an exclusive writer claims a
        // missing target in Begin.
        EXPECT_THROW(second.Begin(), EOutputFileBusy);
        EXPECT_EQ(Read(target), "") << "held, not yet written";
    }
    EXPECT_EQ(Names(), TNames{}) << "an interrupted writer leaves no empty file behind";

    TOutputFile first(target, exclusive);
    first.Begin();
    first.Write("first");
    first.Commit();
    TOutputFile second(target, exclusive);
    // The first writer has committed but still exists, so it still holds the lock.
    EXPECT_THROW(second.Begin(), EOutputFileBusy);
    EXPECT_EQ(Read(target), "first");
    EXPECT_EQ(Names(), TNames{"new.txt"});
}

TEST_F(OutputFileTest, OneWritersAbandonRemovesOnlyItsOwnTemporary)
{
    const std::string target = Path("out.txt");
    // Without the exclusive option two writers may work on one target at once, each with its own
    // temporary.
    TOutputFile kept(target);
    kept.Begin();
    kept.Write("kept");
    {
        // Destroyed while the other content is still uncommitted. Removing temporaries by their
        // common prefix ".out.txt." would take that one away too, and the commit below would fail.
        TOutputFile abandoned(target);
        abandoned.Begin();
    }
    kept.Commit();
    EXPECT_EQ(Read(target), "kept");
    EXPECT_EQ(Names(), TNames{"out.txt"});
}
