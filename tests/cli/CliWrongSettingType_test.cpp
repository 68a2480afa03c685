// A location value stored with another registry type than a string: the command-line exporter
// prints the error and ends with status 3 (no connection), in the tool's key and in the
// pharmacy system's key alike.
#include "TestDatabase.h"
#include "CliRun.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

// Both paths are relative to HKEY_LOCAL_MACHINE, the root that the tests open. The syntax-error
// test at the end writes this same key with its root spelled out, as a section header of the store
// file.
const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";
const char* const kMedikonOptions = "Software\\Orvanta\\Medikon2\\Options";

// One value to put in the store before the run. Dword set writes the integer 1, which is the wrong
// type; otherwise a usable text is written, chosen by Name: the database's folder for
// "DatabaseFolder", "localhost" for another name.
struct TValue {
    const char* Key;
    const char* Name;
    bool Dword;
};

// Err is compared with the whole of standard error, so it has to hold each expected line in order,
// with its line end.
struct TCase {
    const char* Name;
    std::vector<TValue> Values;
    int ExitCode;
    std::string Err;
};

} // namespace

TEST(CliWrongSettingType, ExitCodeAndMessage)
{
    // One database serves all the cases. It must outlive the loop, because its folder is what the
    // correctly typed "DatabaseFolder" values hold.
    const auto database = TestDatabase::Create(true);
    const std::string noConnection = "Грешка при свързване с базата данни!\n";
    // Each message names the value that has the wrong type. In the last case both values of the
    // tool's key are texts, yet the run still fails on the pharmacy's folder: a readable tool's
    // key does not hide a wrong type in the other key.
    const std::vector<TCase> cases = {
        {"tool's host", {{kToolOptions, "DatabaseHostName", true}, {kToolOptions, "DatabaseFolder", false}}, 3,
         "Invalid data type for 'DatabaseHostName'\n" + noConnection},
        {"tool's folder", {{kToolOptions, "DatabaseHostName", false}, {kToolOptions, "DatabaseFolder", true}}, 3,
         "Invalid data type for 'DatabaseFolder'\n" + noConnection},
        {"pharmacy's host, no tool's key", {{kMedikonOptions, "DatabaseHostName", true}}, 3,
         "Invalid data type for 'DatabaseHostName'\n" + noConnection},
        {"pharmacy's folder, a readable tool's key",
         {{kMedikonOptions, "DatabaseFolder", true},
          {kToolOptions, "DatabaseHostName", false},
          {kToolOptions, "DatabaseFolder", false}},
         3, "Invalid data type for 'DatabaseFolder'\n" + noConnection},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // mkdtemp overwrites the six X in place, so this must be a writable array. It is declared
        // inside the loop to give each case the untouched template; a name already filled in would
        // be refused on the next turn.
        char pattern[] = "/tmp/kredora-cli-type-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        // Has to come before the first TRegistry below, so that the values land in the folder that
        // the run is given with --registry.
        SetRegistryFolder(folder + "/registry");
        for (const TValue& value : c.Values) {
            // The values of one case can lie in different keys, so each is written through an
            // object of its own that opens the key it names.
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registry.OpenKey(value.Key, true));
            if (value.Dword)
                registry.WriteInteger(value.Name, 1);
            else
                registry.WriteString(value.Name, std::string(value.Name) == "DatabaseFolder" ? database->Folder()
                                                                                              : "localhost");
            // Both export files go into the case's own folder. They are written only when the case
            // itself uses the tool's key: written for every case, they would create the key that
            // "no tool's key" needs to be absent.
            if (std::string(value.Key) == kToolOptions) {
                registry.WriteString("DeliveriesExportFileName", folder + "/d.txt");
                registry.WriteString("SalesExportFileName", folder + "/s.txt");
            }
        }
        SetRegistryFolder("");

        const TRunResult result =
            RunCliCommand({"--from", "01.10.2026", "--to", "31.10.2026", "--registry", folder + "/registry"});
        SetRegistryFolder("");
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        // Full equality, not a search: a second message, or the same one printed twice, fails the
        // case as well.
        EXPECT_EQ(result.Err, c.Err);
        std::filesystem::remove_all(folder);
    }
}

// With only one of --host and --database-folder, the other part comes from the stored keys: a
// value of the wrong type there ends the run as at start-up; the value that the option replaces
// is not read at all.
TEST(CliWrongSettingType, TheStoredPartOfALocationGivenInHalf)
{
    const auto database = TestDatabase::Create(true);
    const std::string noConnection = "Грешка при свързване с базата данни!\n";
    // Option holds the option and its argument as two elements, the way they stand on a command
    // line.
    struct THalfCase {
        const char* Name;
        std::vector<TValue> Values;
        std::vector<std::string> Option;
        int ExitCode;
        std::string Err;
    };
    // In the first case --host settles the host, so the folder is looked up and its integer stops
    // the run. In the second the folder is given and the pharmacy's host is met before the
    // readable one of the tool. The third has an integer too, but under the name that --host
    // replaces; status 0 with nothing on standard error shows that it was not read.
    const std::vector<THalfCase> cases = {
        {"--host, the tool's folder", {{kToolOptions, "DatabaseFolder", true}}, {"--host", "localhost"}, 3,
         "Invalid data type for 'DatabaseFolder'\n" + noConnection},
        {"--database-folder, the pharmacy's host before a readable tool's key",
         {{kMedikonOptions, "DatabaseHostName", true}, {kToolOptions, "DatabaseHostName", false}},
         {"--database-folder", database->Folder()}, 3, "Invalid data type for 'DatabaseHostName'\n" + noConnection},
        {"--host, the pharmacy's host that it replaces",
         {{kMedikonOptions, "DatabaseHostName", true}, {kMedikonOptions, "DatabaseFolder", false}},
         {"--host", "localhost"}, 0, ""},
    };
    for (const THalfCase& c : cases) {
        SCOPED_TRACE(c.Name);
        char pattern[] = "/tmp/kredora-cli-type-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        SetRegistryFolder(folder + "/registry");
        for (const TValue& value : c.Values) {
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registry.OpenKey(value.Key, true));
            if (value.Dword)
                registry.WriteInteger(value.Name, 1);
            else
                registry.WriteString(value.Name, std::string(value.Name) == "DatabaseFolder" ? database->Folder()
                                                                                              : "localhost");
        }
        SetRegistryFolder("");

        // The export files are given as options because no case here stores their names.
        std::vector<std::string> args = {"--from", "01.10.2026", "--to", "31.10.2026", "--registry", folder + "/registry",
                                         "--deliveries-file", folder + "/d.txt", "--sales-file", folder + "/s.txt"};
        args.insert(args.end(), c.Option.begin(), c.Option.end());
        const TRunResult result = RunCliCommand(args);
        SetRegistryFolder("");
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        EXPECT_EQ(result.Err, c.Err);
        std::filesystem::remove_all(folder);
    }
}

// The database user name and password are read from the tool's key when the environment does
// not give them: one stored with another type than a string is named, not taken for a refused
// login.
TEST(CliWrongSettingType, TheStoredUserNameOrPassword)
{
    const auto database = TestDatabase::Create(true);
    struct TSaved {
        const char* Name;
        std::optional<std::string> Value;
    };
    // The optional keeps a variable that was not set apart from one set to an empty text, so that
    // the end of the test can put back exactly what was there.
    std::vector<TSaved> environment = {{"ISC_USER", {}}, {"ISC_PASSWORD", {}}};
    // Both variables have to go before the runs: with them set, the stored name and password would
    // not be consulted and the wrong type would go unnoticed. The text is copied before unsetenv,
    // since the pointer from getenv need not stay valid after it.
    for (TSaved& saved : environment) {
        if (const char* value = std::getenv(saved.Name))
            saved.Value = value;
        ::unsetenv(saved.Name);
    }
    // Each turn stores just one of the two names, as an integer, and leaves the other out of the
    // store, so the message can be about that one alone.
    for (const char* name : {"DatabaseUserName", "DatabasePassword"}) {
        SCOPED_TRACE(name);
        char pattern[] = "/tmp/kredora-cli-type-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        SetRegistryFolder(folder + "/registry");
        {
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registry.OpenKey(kToolOptions, true));
            registry.WriteString("DatabaseHostName", "localhost");
            registry.WriteString("DatabaseFolder", database->Folder());
            registry.WriteString("DeliveriesExportFileName", folder + "/d.txt");
            registry.WriteString("SalesExportFileName", folder + "/s.txt");
            registry.WriteInteger(name, 1);
        }
        SetRegistryFolder("");
        const TRunResult result =
            RunCliCommand({"--from", "01.10.2026", "--to", "31.10.2026", "--registry", folder + "/registry"});
        SetRegistryFolder("");
        EXPECT_EQ(result.ExitCode, 3) << result.Err;
        // Three lines are expected: the value of the wrong type, the connection error and the
        // location. The host was stored as "localhost" but is printed as 127.0.0.1.
        EXPECT_EQ(result.Err, "Invalid data type for '" + std::string(name) + "'\nГрешка при свързване с базата данни!\n" +
                                  "База данни: 127.0.0.1:" + database->Path() + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder + "/d.txt"));
        std::filesystem::remove_all(folder);
    }
    // A variable that was not set before has no saved text and stays unset.
    for (const TSaved& saved : environment)
        if (saved.Value)
            ::setenv(saved.Name, saved.Value->c_str(), 1);
}

// A store with one line that is not well formed is not taken for an empty one (a run on the
// defaults): the file and the line are named, the run ends with status 3 whether the location
// comes from the store or from the options, and neither the store nor an import file is written.
TEST(CliWrongSettingType, AStoreWithASyntaxErrorNamesTheFileAndTheLine)
{
    const auto database = TestDatabase::Create(true);
    struct TSyntaxCase {
        const char* Name;
        std::string Line;
        std::string Reason;
        bool LocationOptions;
    };
    const std::vector<TSyntaxCase> cases = {
        {"a value of no known form", "\"Comment\"=this line is not valid",
         "a value of no known form (a quoted text, dword:, hex: or hex(n):)", false},
        {"the same, with the location as options", "\"Comment\"=this line is not valid",
         "a value of no known form (a quoted text, dword:, hex: or hex(n):)", true},
        {"an unterminated text", "\"Comment\"=\"not closed", "a quoted text without its closing quote", true},
    };
    for (const TSyntaxCase& c : cases) {
        SCOPED_TRACE(c.Name);
        char pattern[] = "/tmp/kredora-cli-type-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        // The store is written here as a plain file, without TRegistry, and an ofstream does not
        // create missing folders.
        std::filesystem::create_directory(folder + "/registry");
        const std::string storeFile = folder + "/registry/HKEY_LOCAL_MACHINE.reg";
        const std::string store = "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n"
                                  "\"DatabaseHostName\"=\"localhost\"\n"
                                  "\"DatabaseFolder\"=\"" + database->Folder() + "\"\n"
                                  "\"ExportReimbursment\"=\"1\"\n"
                                  "\"IncludeVAT\"=\"0\"\n" +
                                  c.Line + "\n";
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before the run starts.
        std::ofstream(storeFile, std::ios::binary) << store;
        std::vector<std::string> args = {"--from", "01.10.2026", "--to", "31.10.2026", "--registry", folder + "/registry",
                                         "--deliveries-file", folder + "/d.txt", "--sales-file", folder + "/s.txt"};
        // With these two options the location is complete without the store, and the run must
        // still end with status 3.
        if (c.LocationOptions)
            args.insert(args.end(), {"--host", "localhost", "--database-folder", database->Folder()});
        const TRunResult result = RunCliCommand(args);
        SetRegistryFolder("");
        EXPECT_EQ(result.ExitCode, 3) << result.Err;
        EXPECT_EQ(result.Err, "The settings file '" + storeFile + "' cannot be read: line 8: " + c.Reason +
                                  "\nГрешка при свързване с базата данни!\n");
        EXPECT_EQ(result.Out, "");
        std::ifstream written(storeFile, std::ios::binary);
        // The empty braces are the end-of-stream iterator. The whole file is compared byte for
        // byte, so a store rewritten with the same values in another form would also fail.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), store);
        EXPECT_FALSE(std::filesystem::exists(folder + "/d.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/s.txt"));
        std::filesystem::remove_all(folder);
    }
}
