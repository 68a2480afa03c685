// Where the chain writes, without a server: the refusals checked before the first pharmacy
// starts, and a pharmacy's folder as the chain holds it (beneath DIR, no link followed, new
// files under names of each run's own, another chain kept out).
#include "chain/ChainLock.h"
#include "chain/ChainPharmacyFolder.h"
#include "chain/ChainPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A chain of two pharmacies, 'a' and 'b', in a temporary folder of each test's own. A test
// arranges links and files beneath it or sets the report path, then asks Refusal() or opens a
// folder or lock directly.
class ChainPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kredora-places-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        fs::create_directories(Path("out"));
        std::ofstream(Path("list")) << "a localhost /srv/a\nb localhost /srv/b\n";
        m_options.ListFile = Path("list");
        m_options.OutputFolder = Path("out");
        m_pharmacies = {{"a", "localhost", "/srv/a", 1}, {"b", "localhost", "/srv/b", 2}};
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // The refusal's message, or empty when the places are accepted.
    std::string Refusal() const
    {
        // Only invalid_argument counts as a refusal; an exception of another type leaves this
        // method and fails the test.
        try {
            RefuseUnsafeChainPlaces(m_options, m_pharmacies);
        } catch (const std::invalid_argument& refused) {
            return refused.what();
        }
        return {};
    }

    std::string m_folder;
    TChainOptions m_options;
    std::vector<TChainPharmacy> m_pharmacies;
};

// Looks at one level only and includes names that begin with a dot. A set makes the comparison
// independent of the order in which the directory lists them.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST_F(ChainPlaces, ReportIsComparedWithTheChainsOwnAsFiles)
{
    // Only 'a' has a folder so far; 'b' has none, so the cases below cover files that exist as
    // well as paths that a run would still create.
    fs::create_directories(Path("out/a/reports"));
    std::ofstream(Path("out/a/Import_Sales.txt")) << "earlier";
    // Through this link the same files have a second spelling: link/a/Import_Sales.txt is
    // out/a/Import_Sales.txt. A comparison of path strings would miss it.
    fs::create_symlink(Path("out"), Path("link"));
    // A hard link has no target to resolve; only the identity of the file itself shows that both
    // names mean the list.
    fs::create_hard_link(Path("list"), Path("list-again"));
    const struct {
        const char* what;
        std::string report;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {"beside the list", Path("chain.json"), ""},
        {"an existing file of its own", Path("old-report.json"), ""},
        {"a link to a report elsewhere", Path("report-link"), ""},
        {"the list", Path("list"), "is a file of the chain itself"},
        {"a hard link to the list", Path("list-again"), "is a file of the chain itself"},
        {"an import file through a link", Path("link/a/Import_Sales.txt"), "is a file of the chain itself"},
        {"an import file still to come", Path("link/b/Import_Deliveries.txt"), "is a file of the chain itself"},
        {"a pharmacy's folder still to come", Path("link/b"), "is the folder of 'b' (line 2)"},
        {"the output folder by another name", Path("link/."), "is not a file"},
        {"a pharmacy's reports folder", Path("out/a/reports/x.json"), "is in the reports folder of 'a'"},
        {"a missing folder", Path("missing/x.json"), "of the report cannot be used: No such file or directory"},
        {"a device", "/dev/null", "is not a file"},
    };
    // The table above holds only path strings, so the files may follow it, but they have to exist
    // before the loop asks about them.
    std::ofstream(Path("old-report.json")) << "{}";
    std::ofstream(Path("elsewhere.json")) << "{}";
    fs::create_symlink(Path("elsewhere.json"), Path("report-link"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.ReportFile = c.report;
        const std::string refusal = Refusal();
        // An accepted path is compared with the empty string, so that an unexpected refusal is
        // printed in full.
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_TRUE(refusal.starts_with("--report: ")) << refusal;
        }
    }
}

TEST_F(ChainPlaces, LinkBeneathTheOutputFolderAndOneFolderForTwoAreRefused)
{
    // Each case puts one link beneath the output folder, at a different depth: a pharmacy's
    // folder, its reports folder or an import file. The message has to name the line of the list,
    // the path and the pharmacy.
    const struct {
        const char* what;
        std::string link;
        std::string target;
        std::string refusal;
    } cases[] = {
        {"a pharmacy's folder", "out/a", Path("elsewhere"), "line 1: the folder '" + Path("out/a") + "' of 'a'"},
        {"a folder that leads to another pharmacy's", "out/b", Path("out/a"),
         "line 2: the folder '" + Path("out/b") + "' of 'b'"},
        {"a reports folder", "out/b/reports", Path("elsewhere"),
         "line 2: the folder '" + Path("out/b/reports") + "' of 'b'"},
        {"an import file", "out/a/Import_Deliveries.txt", Path("elsewhere/x"),
         "line 1: the import file '" + Path("out/a/Import_Deliveries.txt") + "' of 'a'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new tree; a link left by the case before could be refused first
        // and hide the one under test.
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out/a"));
        fs::create_directories(Path("out/b"));
        // A link cannot be created over an existing name, and out/a and out/b were just made. For
        // the reports folder and the import file nothing is there, which remove_all accepts.
        fs::remove_all(Path(c.link));
        // 'elsewhere' is not created in this test, so three of the links dangle. A check that
        // follows links would find nothing there and let them pass; the link itself has to be
        // examined.
        fs::create_symlink(c.target, Path(c.link));
        const std::string refusal = Refusal();
        EXPECT_NE(refusal.find(c.refusal + " is a symbolic link; the chain writes only beneath '" + Path("out") +
                               "' and follows no link out of it"),
                  std::string::npos)
            << refusal;
    }
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out/a"));
    std::ofstream(Path("out/b")) << "a file where a folder should be: that pharmacy fails alone when it runs";
    EXPECT_EQ(Refusal(), "");
}

TEST_F(ChainPlaces, PharmacyFolderGivesEachRunNewNamesOfItsOwnAndKeepsAnotherChainOut)
{
    std::string error;
    // Neither 'new' nor 'deeper' exists yet: Open makes the whole way down, the pharmacy's folder
    // and its reports folder.
    std::unique_ptr<TPharmacyFolder> folder = TPharmacyFolder::Open(Path("out/new/deeper"), "a", error);
    ASSERT_TRUE(folder) << error;
    EXPECT_TRUE(fs::is_directory(Path("out/new/deeper/a/reports")));

    // Held: a second chain that reaches the folder does not get it.
    std::string busy;
    // Both attempts come from this one process, so the lock has to hold between two openings and
    // not just between processes, as a classic fcntl record lock would.
    EXPECT_FALSE(TPharmacyFolder::Open(Path("out/new/deeper"), "a", busy));
    EXPECT_EQ(busy, "another chain run is writing into '" + Path("out/new/deeper/a") + "'; this pharmacy is left to it");

    // Names of this run alone, free in the folder.
    std::set<std::string> names;
    // No file is created between the calls, so the names cannot differ merely because an earlier
    // one was found in the folder.
    for (int i = 0; i < 20; ++i) {
        const std::string path = folder->NameNewFile("Import_Sales.txt");
        EXPECT_TRUE(path.starts_with(Path("out/new/deeper/a/.Import_Sales.txt."))) << path;
        EXPECT_TRUE(path.ends_with(".new")) << path;
        EXPECT_FALSE(fs::exists(path));
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 20u);
    // Only its own are removed: a file of another writer that merely looks alike stays.
    for (const std::string& path : names)
        std::ofstream(path) << "new";
    // Same beginning as the names above but without ".new" at the end, and never handed out by
    // NameNewFile.
    std::ofstream(Path("out/new/deeper/a/.Import_Sales.txt.XYZ12345")) << "a single run's temporary file";
    folder->RemoveNewFiles();
    // The exact set also shows that the held lock keeps no file of its own in the pharmacy's
    // folder.
    EXPECT_EQ(NamesIn(Path("out/new/deeper/a")), (std::set<std::string>{".Import_Sales.txt.XYZ12345", "reports"}));
    // Destroying the object gives up the lock, so the same folder can be opened again at once.
    folder.reset();
    EXPECT_TRUE(TPharmacyFolder::Open(Path("out/new/deeper"), "a", error)) << error;
}

// Under the folder's lock no other chain's new files can exist: what a killed chain (and the
// run it started) left behind is removed, and nothing else.
TEST_F(ChainPlaces, LeftOversOfAKilledChainAreRemovedUnderTheLock)
{
    fs::create_directories(Path("out/a"));
    // Three shapes go: without a run's own part, with one, and a temporary file made for such a
    // name, with a second dot in front and a suffix after ".new".
    const std::set<std::string> leftOvers = {".Import_Deliveries.txt.new", ".Import_Sales.txt.k3j4h5g6f7.new",
                                             "..Import_Sales.txt.k3j4h5g6f7.new.Ab3dEf9H"};
    // Each of these lacks one mark of a leftover: the finished file has neither dot nor ".new",
    // the second has no ".new", the third no leading dot.
    const std::set<std::string> others = {"Import_Sales.txt", ".Import_Sales.txt.Ab3dEf9H", "notes.new"};
    for (const std::set<std::string>& names : {leftOvers, others})
        for (const std::string& name : names)
            std::ofstream(Path("out/a/" + name)) << name;
    std::string error;
    // Opening alone does the clearing; nothing else is called before the folder is listed.
    const std::unique_ptr<TPharmacyFolder> folder = TPharmacyFolder::Open(Path("out"), "a", error);
    ASSERT_TRUE(folder) << error;
    std::set<std::string> expected = others;
    expected.insert("reports");
    EXPECT_EQ(NamesIn(Path("out/a")), expected);
}

TEST_F(ChainPlaces, PharmacyFolderThatIsALinkIsNotOpened)
{
    // The target is a real folder, so following a link would succeed and leave traces in it, which
    // the last check would find.
    fs::create_directories(Path("elsewhere"));
    fs::create_symlink(Path("elsewhere"), Path("out/a"));
    fs::create_directories(Path("out/b"));
    // Here the pharmacy's folder itself is in order and the link sits one level deeper.
    fs::create_symlink(Path("elsewhere"), Path("out/b/reports"));
    std::ofstream(Path("out/c")) << "not a folder";
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"a", "the folder '" + Path("out/a") + "' is a symbolic link; the chain follows no link out of '" + Path("out") +
                  "'"},
        {"b", "the folder '" + Path("out/b/reports") + "' is a symbolic link; the chain follows no link out of '" +
                  Path("out") + "'"},
        {"c", "the folder '" + Path("out/c") + "' cannot be created: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(TPharmacyFolder::Open(Path("out"), c.name, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
}

TEST_F(ChainPlaces, LockFileThatIsALinkIsNotFollowed)
{
    fs::create_directories(Path("elsewhere"));
    // The target does not exist: an open that creates files and follows links would make 'lock' in
    // the other folder, and the last check would find it there.
    fs::create_symlink(Path("elsewhere/lock"), Path("out/.export-kredora-chain.lock"));
    std::string error;
    EXPECT_FALSE(TChainLock::Acquire(Path("out"), error));
    EXPECT_EQ(error, "the lock file '" + Path("out/.export-kredora-chain.lock") +
                         "' is a symbolic link; the chain follows no link out of '" + Path("out") + "'");
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
}
