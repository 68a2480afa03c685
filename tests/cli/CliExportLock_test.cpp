// Two exports into the same import files: the one that meets a file another export is writing
// writes nothing, tells which file, and ends with status 1; the files stay as they were.
#include "CliExporterFixture.h"
#include "ExporterProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// A sales file that does not exist yet is held from the start all the same: a second run that
// would create it while the first writes its deliveries is refused, and the first one ends whole.
TEST_F(CliExportLock, AFileThatDoesNotExistYetIsHeldFromTheStart)
{
    const std::string pipe = File("first-deliveries.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string sales = File("new-sales.txt");
    const std::string secondDeliveries = File("second-deliveries.txt");
    std::ofstream(secondDeliveries, std::ios::binary) << kOldDeliveries;

    TExporterProcess first({"--from", "01.10.2026", "--to", "31.10.2026", "--registry", Registry(),
                            "--deliveries-file", pipe, "--sales-file", sales},
                           File("first-stdout.txt"));
    std::string firstDeliveries;
    std::thread reader;
    const bool held = first.WaitFor([&sales] { return IsLockedElsewhere(sales); });
    EXPECT_TRUE(held) << "the first run does not hold its sales file while it waits at the pipe";
    if (held) {
        const TEnded second = RunProgram({"--deliveries-file", secondDeliveries, "--sales-file", sales});
        EXPECT_EQ(second.Status, 1);
        EXPECT_EQ(second.Err, BusyError(sales));
        EXPECT_EQ(Read(secondDeliveries), kOldDeliveries);
    }
    reader = std::thread([&pipe, &firstDeliveries] { firstDeliveries = Read(pipe); });
    const TEnded firstEnded = first.Wait();
    reader.join();
    EXPECT_EQ(firstEnded.Status, 0) << firstEnded.Err;
    EXPECT_FALSE(firstDeliveries.empty());
    EXPECT_FALSE(Read(sales).empty());
}

// A run that is refused leaves no trace of a file that did not exist before it.
TEST_F(CliExportLock, ARefusedRunCreatesNoFile)
{
    const std::string deliveries = File("Import_Deliveries.txt");
    const std::string sales = File("absent-sales.txt");
    std::ofstream(deliveries, std::ios::binary) << kOldDeliveries;
    const THeldLock lock(deliveries);
    const TEnded refused = RunProgram({"--deliveries-file", deliveries, "--sales-file", sales});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, BusyError(deliveries));
    EXPECT_EQ(Read(deliveries), kOldDeliveries);
    EXPECT_FALSE(std::filesystem::exists(sales));

    // the other way round: the sales file is held, the deliveries file does not exist yet
    const std::string absentDeliveries = File("absent-deliveries.txt");
    std::ofstream(sales, std::ios::binary) << kOldSales;
    const THeldLock salesLock(sales);
    const TEnded refusedAgain = RunProgram({"--deliveries-file", absentDeliveries, "--sales-file", sales});
    EXPECT_EQ(refusedAgain.Status, 1);
    EXPECT_EQ(refusedAgain.Err, BusyError(sales));
    EXPECT_EQ(Read(sales), kOldSales);
    EXPECT_FALSE(std::filesystem::exists(absentDeliveries));
}
