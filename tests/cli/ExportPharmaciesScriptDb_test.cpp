// The example script of docs/examples run as a user would, against two demo databases and one
// location without a database.
#include "TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

// A file that cannot be opened gives an empty string and no error, so a caller that compares two
// files has to know that they exist.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The single report of a run as a JSON object. The checks do not stop the test: without a report,
// or with text that is not JSON, the result is an empty object whose fields read as empty strings,
// and the caller's comparisons then fail too.
QJsonObject OnlyReportIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        reports.push_back(entry.path());
    EXPECT_EQ(reports.size(), 1u) << folder;
    if (reports.empty())
        return {};
    // The file name has to begin with the month that was exported.
    EXPECT_TRUE(reports[0].filename().string().starts_with("2026-10-")) << reports[0];
    return QJsonDocument::fromJson(QByteArray::fromStdString(Read(reports[0]))).object();
}

} // namespace

TEST(ExportPharmaciesScript, ExportsEachPharmacyIntoItsFolderWithItsReport)
{
    char pattern[] = "/tmp/kredora-pharmacies-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    // Both databases are created with the same argument; the comparison of the two sales files
    // further down relies on their equal content.
    const auto central = TestDatabase::Create(true);
    const auto riverside = TestDatabase::Create(true);
    // The list also has a comment line and an empty line, which must not count as pharmacies. The
    // folder of the last entry is not created, so its export finds no database.
    std::ofstream(folder / "pharmacies.list") << "# NAME HOST FOLDER\n"
                                              << "central localhost " << central->Folder() << "\n\n"
                                              << "riverside 127.0.0.1 " << riverside->Folder() << "\n"
                                              << "closed localhost " << (folder / "no database").string() << "\n";
    // A home of its own, so that no registry store of the user running the tests is read.
    const std::string command = "HOME='" + folder.string() + "' XDG_CONFIG_HOME='" + folder.string() +
                                "' ISC_USER=SYSDBA ISC_PASSWORD='" + TestDatabase::SysdbaPassword() +
                                "' EXPORT_KREDORA_CLI='" EXPORT_KREDORA_CLI "' bash '" KREDORA_SOURCE_DIR
                                "/docs/examples/export-pharmacies.sh' '" + (folder / "pharmacies.list").string() +
                                "' '" + (folder / "out").string() + "' 2026-10 2>'" + (folder / "stderr").string() +
                                "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; WEXITSTATUS has a meaning only after
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    // The script ends with 1 of its own when a pharmacy fails; the exporter's status 3 appears
    // only in its message.
    EXPECT_EQ(WEXITSTATUS(status), 1) << Read(folder / "stderr");
    EXPECT_NE(Read(folder / "stderr").find("closed: the export ended with status 3"), std::string::npos)
        << Read(folder / "stderr");

    const std::pair<const char*, const TestDatabase*> exported[] = {{"central", central.get()},
                                                                     {"riverside", riverside.get()}};
    for (const auto& [name, database] : exported) {
        const std::filesystem::path target = folder / "out" / name;
        const QJsonObject report = OnlyReportIn(target / "reports");
        EXPECT_EQ(report["outcome"].toString(), "success") << name;
        // Ties each folder to its own database: a script that exported one pharmacy twice would
        // still report "success".
        EXPECT_EQ(report["database"].toString().toStdString(), database->ConnectionString()) << name;
        EXPECT_EQ(report["period"].toObject()["from"].toString(), "2026-10-01") << name;
        EXPECT_GT(std::filesystem::file_size(target / "Import_Deliveries.txt"), 1000u) << name;
        EXPECT_GT(std::filesystem::file_size(target / "Import_Sales.txt"), 1000u) << name;
    }
    // Two missing files would compare equal here, but file_size above throws for a missing file
    // and so ends the test earlier.
    EXPECT_EQ(Read(folder / "out/central/Import_Sales.txt"), Read(folder / "out/riverside/Import_Sales.txt"));
    // The failed pharmacy still leaves a report of its run, but no sales file.
    const QJsonObject closed = OnlyReportIn(folder / "out/closed/reports");
    EXPECT_EQ(closed["outcome"].toString(), "noConnection");
    EXPECT_FALSE(std::filesystem::exists(folder / "out/closed/Import_Sales.txt"));
    std::filesystem::remove_all(folder);
}
