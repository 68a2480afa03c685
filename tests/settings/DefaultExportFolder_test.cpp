/*
 * Checks which folder export files go to by default: the program's own if it can be written and is
 * not a system folder, otherwise the user's documents folder, or home when there is none. The
 * fixture gives each test a private home through HOME and XDG_CONFIG_HOME, so the folders and the
 * user-dirs.dirs file made there decide the outcome. One test follows the choice into TSettings,
 * where it supplies the default file names. Folders are expected with a trailing slash because
 * file names are appended directly.
 */
#include "TemporaryRegistry.h"
#include "platform/Paths.h"
#include "platform/RegIniFile.h"
#include "settings/DefaultExportFolder.h"
#include "settings/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A home folder of its own, with its configuration folder inside, for the length of a test.
class DefaultOutputFolder : public ::testing::Test {
protected:
    // Keep has to run before the setenv calls, or TearDown would restore the temporary paths. The
    // configuration folder is made here because WriteUserDirs opens a file in it, and an ofstream
    // creates no directories.
    void SetUp() override
    {
        Keep("HOME");
        Keep("XDG_CONFIG_HOME");
        ::setenv("HOME", Home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
        QDir().mkpath(QString::fromStdString(Home() + "/.config"));
    }

    // The environment belongs to the process, so later tests would otherwise inherit a home that
    // is deleted along with m_home. A variable that was unset before is removed again, not left
    // empty.
    void TearDown() override
    {
        for (const auto& [name, value] : m_kept) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    std::string Home() const { return m_home.path().toStdString(); }

    std::string MakeFolder(const std::string& relative) const
    {
        const std::string path = Home() + "/" + relative;
        QDir().mkpath(QString::fromStdString(path));
        return path;
    }

    void WriteUserDirs(const std::string& documentsLine) const
    {
        std::ofstream(Home() + "/.config/user-dirs.dirs") << documentsLine << "\n";
    }

private:
    void Keep(const std::string& name)
    {
        // The value is copied at once, since a later setenv may invalidate the pointer. nullopt
        // marks a variable that was not set, as distinct from an empty one.
        const char* value = std::getenv(name.c_str());
        m_kept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    QTemporaryDir m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_kept;
};

}  // namespace

TEST_F(DefaultOutputFolder, AWritableProgramFolderIsKept)
{
    // The documents folder exists as well, so the result shows a preference and not the lack of an
    // alternative.
    const std::string program = MakeFolder("program") + "/";
    MakeFolder("Documents");
    EXPECT_EQ(DefaultExportFolder(program), program);
    // The build tree is such a folder for its owner.
    if (::access(ProgramFolder().c_str(), W_OK) == 0) {
        EXPECT_EQ(DefaultExportFolder(), ProgramFolder());
    }
}

TEST_F(DefaultOutputFolder, AProgramFolderThatCannotBeWrittenGivesTheDocumentsFolder)
{
    const std::string missing = Home() + "/no-such-folder/";
    const std::string readOnly = MakeFolder("read-only") + "/";
    ::chmod(readOnly.c_str(), 0555);
    // Root passes the W_OK check in spite of mode 0555. The read-only folder then proves nothing,
    // and only the missing folder is used to reach the fallback.
    const bool rootWritesAnyway = ::access(readOnly.c_str(), W_OK) == 0;

    const struct {
        const char* what;
        const char* userDirsLine;  // nullptr: no user-dirs.dirs
        const char* existingFolder;
        std::string expected;
    } cases[] = {
        {"the user-dirs entry", "XDG_DOCUMENTS_DIR=\"$HOME/Документи\"", "Документи", Home() + "/Документи/"},
        {"the usual folder without an entry", nullptr, "Documents", Home() + "/Documents/"},
        {"home when the entry's folder is missing", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"", nullptr, Home() + "/"},
        {"home when there is no documents folder", nullptr, nullptr, Home() + "/"},
        {"home when the entry names home", "XDG_DOCUMENTS_DIR=\"$HOME/\"", nullptr, Home() + "/"},
    };
    for (const auto& c : cases) {
        // Each case starts from a bare home. Without this, the Documents folder made for the
        // second case would still be found in the fourth, which expects home.
        QDir(QString::fromStdString(Home() + "/Документи")).removeRecursively();
        QDir(QString::fromStdString(Home() + "/Documents")).removeRecursively();
        std::remove((Home() + "/.config/user-dirs.dirs").c_str());
        if (c.userDirsLine)
            WriteUserDirs(c.userDirsLine);
        if (c.existingFolder)
            MakeFolder(c.existingFolder);

        // The fallback of DefaultExportFolder has to agree with UserDocumentsFolder in each case,
        // including those that end at home.
        EXPECT_EQ(UserDocumentsFolder(), c.expected) << c.what;
        EXPECT_EQ(DefaultExportFolder(missing), c.expected) << c.what;
        if (!rootWritesAnyway) {
            EXPECT_EQ(DefaultExportFolder(readOnly), c.expected) << c.what;
        }
    }
    ::chmod(readOnly.c_str(), 0755);
}

TEST_F(DefaultOutputFolder, DefaultFileNamesLieInTheDefaultFolderAndStoredNamesAreKept)
{
    TemporaryRegistry registry;
    {
        // Nothing is stored yet, so both names are built from the default folder.
        TSettings settings(nullptr);
        EXPECT_EQ(settings.DeliveriesExportFileName, DefaultExportFolder() + "Import_Deliveries.txt");
        EXPECT_EQ(settings.SalesExportFileName, DefaultExportFolder() + "Import_Sales.txt");
    }
    // A stored name wins over the default even when it lies in a system folder or is a Windows
    // path.
    const std::string stored = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n"
                               "\"DeliveriesExportFileName\"=\"/usr/bin/Import_Deliveries.txt\"\n"
                               "\"SalesExportFileName\"=\"C:\\\\Kredora\\\\Import_Sales.txt\"\n";
    registry.WriteRoot(TRootKey::HKEY_LOCAL_MACHINE, stored);
    TSettings settings(nullptr);
    EXPECT_EQ(settings.DeliveriesExportFileName, "/usr/bin/Import_Deliveries.txt");
    EXPECT_EQ(settings.SalesExportFileName, "C:\\Kredora\\Import_Sales.txt");
    // Loading alone leaves the file byte for byte as it was.
    EXPECT_EQ(TemporaryRegistry::ReadRoot(TRootKey::HKEY_LOCAL_MACHINE), stored);
}

// An installed program never writes beside itself in the system's folders, also when root, who
// can write there, runs it.
TEST_F(DefaultOutputFolder, ASystemFolderGivesTheDocumentsFolderAlsoForRoot)
{
    // Without this folder the fallback would be home, and the expected path would not match.
    MakeFolder("Documents");
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/usr/lib/x86_64-linux-gnu/", "/bin/", "/sbin/"})
        EXPECT_EQ(DefaultExportFolder(folder), Home() + "/Documents/") << folder;
    // a folder that only begins like one is not a system folder
    const std::string program = MakeFolder("usr/bin") + "/";
    // This path contains /usr/bin/ further along, below the temporary home, so a match anywhere in
    // the path would wrongly refuse it.
    EXPECT_EQ(DefaultExportFolder(program), program);
}
