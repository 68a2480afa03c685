// The fixture of the chain's tests on the real export-kredora-cli and the local server: a
// folder of the test's own, the chain's command line, earlier files, and what the chain wrote.
#pragma once

#include "ChainProgramRun.h"
#include "TestDatabase.h"
#include "SilentServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace chain_test {

inline QJsonObject ReadJson(const std::string& path)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(ReadWhole(path)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path;
    return document.object();
}

inline std::string Str(const QJsonValue& value)
{
    return value.toString().toStdString();
}

inline std::string Sha256(const std::string& path)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadWhole(path)), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The processes whose command line names `text`.
inline std::vector<std::string> ProcessesNaming(const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid()))
            continue;
        std::string commandLine = ReadWhole(entry.path() / "cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        if (commandLine.find(text) != std::string::npos)
            found.push_back(pid + ": " + commandLine);
    }
    return found;
}

// The files a chain should never leave behind: the new files of a run, and the temporary
// files written beside them.
inline std::vector<std::string> NewFilesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".new" || name.starts_with(".Import_") || name.starts_with("..Import_"))
            found.push_back(entry.path().string());
    }
    return found;
}

class CliChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-chain-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The database user the programs are started with (ISC_USER).
    std::string m_userName = "SYSDBA";
    std::string Output(const std::string& pharmacy, const std::string& file) const
    {
        return Path("out/" + pharmacy + "/" + file);
    }

    // The test's environment (the sanitizers' options among it) with a home of its own, so that
    // no registry store of the user running the tests is read, and the server's credentials.
    std::vector<std::string> Environment() const
    {
        const std::vector<std::string> own = {"HOME=" + m_folder, "XDG_CONFIG_HOME=" + m_folder, "ISC_USER=" + m_userName,
                                              "ISC_PASSWORD=" + TestDatabase::SysdbaPassword()};
        std::vector<std::string> environment = own;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('=') + 1);
            if (std::none_of(own.begin(), own.end(), [&](const std::string& mine) { return mine.starts_with(name); }))
                environment.push_back(text);
        }
        return environment;
    }
    std::unique_ptr<TProgramRun> Start(const std::vector<std::string>& args, const std::string& name,
                                       TStandardOutput output = {})
    {
        auto run = std::make_unique<TProgramRun>(KREDORA_CLI_PATH, args, Environment(), Path(name), output);
        EXPECT_TRUE(run->Started());
        return run;
    }
    TProgramEnd Run(const std::vector<std::string>& args, const std::string& name = "run")
    {
        return Start(args, name)->Wait();
    }
    std::vector<std::string> Chain(const std::string& listText, std::vector<std::string> more = {})
    {
        std::ofstream(Path("pharmacies.list"), std::ios::binary) << listText;
        std::vector<std::string> args = {"--chain", Path("pharmacies.list")};
        // An option given twice is an argument error: `more` takes the place of a default.
        for (const auto& [option, value] : {std::pair<std::string, std::string>{"--output", Path("out")},
                                            std::pair<std::string, std::string>{"--period", "2026-10"}})
            if (std::find(more.begin(), more.end(), option) == more.end())
                args.insert(args.end(), {option, value});
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    void WriteEarlierFiles(const std::string& pharmacy)
    {
        fs::create_directories(Path("out/" + pharmacy));
        std::ofstream(Output(pharmacy, "Import_Deliveries.txt")) << "earlier deliveries of " << pharmacy << "\r\n";
        std::ofstream(Output(pharmacy, "Import_Sales.txt")) << "earlier sales of " << pharmacy << "\r\n";
    }
    void ExpectEarlierFilesKept(const std::string& pharmacy)
    {
        EXPECT_EQ(ReadWhole(Output(pharmacy, "Import_Deliveries.txt")), "earlier deliveries of " + pharmacy + "\r\n");
        EXPECT_EQ(ReadWhole(Output(pharmacy, "Import_Sales.txt")), "earlier sales of " + pharmacy + "\r\n");
    }
    // One single run of the same settings, into files of its own.
    void ExpectSameAsSingleRun(const std::string& pharmacy, const std::string& host, const TestDatabase& database)
    {
        const TProgramEnd single =
            Run({"--period", "2026-10", "--host", host, "--database-folder", database.Folder(), "--deliveries-file",
                 Path(pharmacy + "-d.txt"), "--sales-file", Path(pharmacy + "-s.txt")},
                "single-" + pharmacy);
        ASSERT_EQ(single.Status, 0) << single.Err;
        EXPECT_GT(fs::file_size(Path(pharmacy + "-s.txt")), 1000u);
        EXPECT_EQ(ReadWhole(Output(pharmacy, "Import_Deliveries.txt")), ReadWhole(Path(pharmacy + "-d.txt")));
        EXPECT_EQ(ReadWhole(Output(pharmacy, "Import_Sales.txt")), ReadWhole(Path(pharmacy + "-s.txt")));
    }

    std::string m_folder;
};

// The line of the summary table that starts with the pharmacy's name.
inline std::string SummaryLine(const std::string& out, const std::string& pharmacy)
{
    size_t at = out.rfind("\n" + pharmacy + " ");
    if (at == std::string::npos)
        return {};
    ++at;
    return out.substr(at, out.find('\n', at) - at);
}

} // namespace chain_test

using namespace chain_test;
