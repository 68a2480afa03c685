/*
 * Gives a test a throwaway Firebird database in a folder of its own and runs SQL on it through
 * isql-fb. Create makes the folder, puts a copied or newly built database file into it and hands
 * over the object, whose destructor deletes the folder with everything in it. Execute and Select
 * both go through ExecuteWithOutput, which writes the SQL to a numbered script file there, runs it
 * and removes it again. Select also wraps its statement for list output and parses the printed
 * text back into rows.
 */
#include "TestDatabase.h"

#include "TestDatabaseIsql.h"
#include "TestDatabaseTemplate.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <system_error>

namespace {

// Column names in isql's list output take this many characters, padded with blanks.
constexpr size_t kListNameWidth = 32;

// Parses the output of SET LIST ON: "NAME<blanks>value" lines, a blank line between rows.
std::vector<TestDatabase::Row> ParseListOutput(const std::string& output)
{
    std::vector<TestDatabase::Row> rows;
    TestDatabase::Row current;
    std::istringstream lines(output);
    std::string line;
    // An empty row is dropped, so several blank lines in a row give no empty results. The clear
    // puts the moved-from map back into a known state.
    auto finishRow = [&] {
        if (!current.empty())
            rows.push_back(std::move(current));
        current.clear();
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) {
            finishRow();
            continue;
        }
        size_t nameEnd = line.find(' ');
        std::string name = line.substr(0, nameEnd);
        std::string value;
        if (nameEnd != std::string::npos) {
            // The name "ID" ends at 2, so its value starts at 32. A name of 40 characters overruns
            // the padding, and its value starts at 41, after the one blank.
            size_t valueStart = std::max(kListNameWidth, nameEnd + 1);
            value = valueStart < line.size() ? line.substr(valueStart) : std::string();
        }
        // A name seen twice also starts a new row, so the columns of a SELECT need distinct names,
        // by alias if necessary.
        if (current.count(name) != 0)
            finishRow();
        current[name] = value;
    }
    // The last row may have no blank line after it.
    finishRow();
    return rows;
}

// Copies the process's ready-made database; builds in place when the copy is not possible
// (the template belongs to the server's OS user and may be unreadable to a non-root user).
void PlaceDatabase(const std::string& path, bool withDemoData)
{
    std::error_code error;
    std::filesystem::copy_file(testdb::TemplatePath(withDemoData), path, error);
    if (error) {
        // A failed copy may leave a partial file, and BuildDatabase needs the path to be free.
        std::filesystem::remove(path, error);
        testdb::BuildDatabase(path, withDemoData);
        return;
    }
    // The copy belongs to the test's user, while the server opens it as another OS user and must
    // be able to write it.
    chmod(path.c_str(), 0666);
}

}  // namespace

std::unique_ptr<TestDatabase> TestDatabase::Create(bool withDemoData)
{
    // The object owns the folder before the database is placed, so a throw from PlaceDatabase
    // still removes the folder.
    std::unique_ptr<TestDatabase> database(new TestDatabase(testdb::MakeServerWritableFolder("kredora-db")));
    PlaceDatabase(database->Path(), withDemoData);
    return database;
}

TestDatabase::TestDatabase(std::string folder) : folder_(std::move(folder)) {}

TestDatabase::~TestDatabase()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TestDatabase::Folder() const
{
    return folder_;
}

std::string TestDatabase::Path() const
{
    return folder_ + "/Medikon2.gdb";
}

std::string TestDatabase::ConnectionString() const
{
    return "127.0.0.1:" + Path();
}

void TestDatabase::Execute(const std::string& sqlScript) const
{
    ExecuteWithOutput(sqlScript);
}

std::string TestDatabase::ExecuteWithOutput(const std::string& sqlScript) const
{
    // Counted across all objects of the process, and atomic, so scripts run at the same time get
    // different names.
    static std::atomic<int> scriptNumber{0};
    std::string scriptPath = folder_ + "/script-" + std::to_string(++scriptNumber) + ".sql";
    // The database goes on isql's command line (connection character set UTF8): isql's own
    // CONNECT statement cannot take every path.
    testdb::WriteTextFile(scriptPath, sqlScript + "\nCOMMIT;\n");
    std::string output;
    try {
        output = testdb::RunIsqlScript(scriptPath, ConnectionString());
    } catch (...) {
        std::filesystem::remove(scriptPath);
        throw;
    }
    std::filesystem::remove(scriptPath);
    return output;
}

std::vector<TestDatabase::Row> TestDatabase::Select(const std::string& selectStatement) const
{
    std::string statement = selectStatement;
    // The statement gets "^" as its terminator, so its own ending goes: "SELECT 1 FROM T; "
    // becomes "SELECT 1 FROM T".
    while (!statement.empty() && (statement.back() == ';' || std::isspace(static_cast<unsigned char>(statement.back()))))
        statement.pop_back();
    // With "^" as terminator, the semicolons inside an EXECUTE BLOCK do not split it; the
    // statement itself must not contain "^". The second SET TERM is needed for the "COMMIT;" that
    // ExecuteWithOutput appends.
    return ParseListOutput(ExecuteWithOutput("SET LIST ON;\nSET TERM ^ ;\n" + statement + "^\nSET TERM ; ^\n"));
}

std::string TestDatabase::SysdbaPassword()
{
    const char* password = std::getenv("FB_SYSDBA_PASSWORD");
    return password != nullptr && *password != '\0' ? password : "quillbone";
}

std::string TestDatabase::ServerPort()
{
    const char* root = std::getenv("FIREBIRD");
    if (root == nullptr || *root == '\0')
        throw std::runtime_error("FIREBIRD does not name the tests' own Firebird server (ctest sets it)");
    std::ifstream file(std::string(root) + "/port");
    std::string port;
    // Extraction skips white space and fails for a missing file as well as an empty one.
    if (!(file >> port))
        throw std::runtime_error(std::string("No port recorded in ") + root + "/port: is the tests' server started?");
    return port;
}

std::string TestDatabase::HostWithPort()
{
    return "127.0.0.1/" + ServerPort();
}
