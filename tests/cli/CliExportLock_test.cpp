// Two exports into the same import files: the one that meets a file another export is writing
// writes nothing, tells which file, and ends with status 1; the files stay as they were.
#include "CliExporterFixture.h"
#include "ExporterProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The lock another export holds while it writes the file.
class THeldLock {
public:
    explicit THeldLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &lock), 0);
    }
    ~THeldLock() { ::close(m_fd); }
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

private:
    int m_fd;
};

bool IsLockedElsewhere(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd >= 0)
        ::close(fd);
    return locked;
}

const char* const kOldDeliveries = "old deliveries\r\n";
const char* const kOldSales = "old sales\r\n";

std::string BusyError(const std::string& path)
{
    return "Възникна грешка по време на процеса!\nAnother export is writing the file " + path + "\n";
}

} // namespace

class CliExportLock : public CliExporter {
protected:
    void WriteOldFiles(const std::string& deliveries, const std::string& sales) const
    {
        std::ofstream(deliveries, std::ios::binary) << kOldDeliveries;
        std::ofstream(sales, std::ios::binary) << kOldSales;
    }
    TEnded RunProgram(std::vector<std::string> args)
    {
        for (const char* arg : {"--from", "01.10.2026", "--to", "31.10.2026", "--registry"})
            args.push_back(arg);
        args.push_back(Registry());
        return TExporterProcess(args, File("stdout.txt")).Wait();
    }
};

TEST_F(CliExportLock, AFileLockedByAnotherExportRefusesTheRunAndChangesNothing)
{
    const std::string deliveries = File("Import_Deliveries.txt");
    const std::string sales = File("Import_Sales.txt");
    for (const std::string& locked : {deliveries, sales}) {
        SCOPED_TRACE(locked);
        WriteOldFiles(deliveries, sales);
        const THeldLock lock(locked);
        const TEnded refused = RunProgram({});
        EXPECT_TRUE(refused.Exited);
        EXPECT_EQ(refused.Status, 1);
        EXPECT_EQ(refused.Out, "");
        EXPECT_EQ(refused.Err, BusyError(locked));
        EXPECT_EQ(Read(deliveries), kOldDeliveries);
        EXPECT_EQ(Read(sales), kOldSales);
    }
    // Once the other export has ended, the same run writes both files.
    const TEnded written = RunProgram({});
    EXPECT_EQ(written.Status, 0) << written.Err;
    EXPECT_NE(Read(deliveries), kOldDeliveries);
    EXPECT_NE(Read(sales), kOldSales);
}

// A first run holds its sales file from the start: its deliveries file is a named pipe that
// nobody reads yet, so it waits there. A second run on the same sales file is refused.
TEST_F(CliExportLock, TheSecondOfTwoRunsOnTheSameFilesWritesNothing)
{
    const std::string pipe = File("first-deliveries.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string sales = File("Import_Sales.txt");
    const std::string secondDeliveries = File("second-deliveries.txt");
    WriteOldFiles(secondDeliveries, sales);

    std::vector<std::string> firstArgs = {"--from", "01.10.2026", "--to", "31.10.2026", "--registry", Registry(),
                                          "--deliveries-file", pipe, "--sales-file", sales};
    TExporterProcess first(firstArgs, File("first-stdout.txt"));
    // It locks the sales file before it opens the pipe, where it then waits.
    ASSERT_TRUE(first.WaitFor([&sales] { return IsLockedElsewhere(sales); }));

    const TEnded second = RunProgram({"--deliveries-file", secondDeliveries, "--sales-file", sales});
    EXPECT_EQ(second.Status, 1);
    EXPECT_EQ(second.Err, BusyError(sales));
    EXPECT_EQ(Read(secondDeliveries), kOldDeliveries);
    EXPECT_EQ(Read(sales), kOldSales);

    // The first run goes on to its end and writes its sales file.
    std::string firstDeliveries;
    std::thread reader([&pipe, &firstDeliveries] { firstDeliveries = Read(pipe); });
    const TEnded firstEnded = first.Wait();
    reader.join();
    EXPECT_EQ(firstEnded.Status, 0) << firstEnded.Err;
    EXPECT_FALSE(firstDeliveries.empty());
    EXPECT_NE(Read(sales), kOldSales);
}
