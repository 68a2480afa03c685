/*
 * Runs the Firebird command-line tools as child processes and offers the small file and SQL
 * helpers that go with them. RunTool starts the program with the credentials in its environment,
 * collects its output and waits for it. RunIsql hands the exit status back for the caller to
 * judge, while RunIsqlScript and SetAsyncWrites turn a nonzero one into an exception that carries
 * the output.
 */
#include "TestDatabaseIsql.h"

#include "TestDatabase.h"
#include "TestProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace testdb {

namespace {

// The caller's environment with the server credentials added.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Inherited credentials are left out, since with two entries of one name it is uncertain
        // which the tool would read. The lengths include the "=", so a longer name such as
        // ISC_USERS is kept.
        if (std::strncmp(*entry, "ISC_USER=", 9) != 0 && std::strncmp(*entry, "ISC_PASSWORD=", 13) != 0)
            result.emplace_back(*entry);
    }
    result.emplace_back("ISC_USER=SYSDBA");
    result.emplace_back("ISC_PASSWORD=" + TestDatabase::SysdbaPassword());
    return result;
}

// The tool's standard output and error together, and its exit status (-1 when a signal ended it).
IsqlResult RunTool(const std::string& program, const std::vector<std::string>& arguments)
{
    TTestProcessOptions options;
    // Output shares the error pipe, so results and messages keep the order in which the tool wrote
    // them.
    options.Err = {TTestStream::Pipe, "", -1};
    options.Out = {TTestStream::SameAsError, "", -1};
    options.OwnEnvironment = true;
    options.Environment = ChildEnvironment();
    options.SearchPath = true;
    options.InheritSignals = true;
    TTestProcess tool(program, arguments, options);
    if (!tool.Started())
        throw std::runtime_error("Cannot run " + program + ": " + std::strerror(tool.StartError()));
    // Wait reads the pipe while it waits, so long output cannot block the tool. After an hour the
    // tool is killed, which gives exit status -1.
    const TTestProcessEnd end = tool.Wait(std::chrono::hours(1));
    IsqlResult result;
    result.output = end.Err;
    result.exitStatus = end.Exited ? end.Status : -1;
    return result;
}

}  // namespace

IsqlResult RunIsql(const std::vector<std::string>& arguments)
{
    return RunTool("isql-fb", arguments);
}

std::string RunIsqlScript(const std::string& scriptPath, const std::string& database)
{
    // With -b isql stops at the first failing statement and reports it in its exit status, which
    // is checked below.
    std::vector<std::string> arguments{"-q", "-b", "-m", "-ch", "UTF8", "-i", scriptPath};
    // A script that creates its own database, as CreateEmptyDatabase writes, has none to connect
    // to yet.
    if (!database.empty())
        arguments.push_back(database);
    IsqlResult result = RunIsql(arguments);
    if (result.exitStatus != 0)
        throw std::runtime_error("isql-fb failed on " + scriptPath + ":\n" + result.output);
    return result.output;
}

void SetAsyncWrites(const std::string& connectionString)
{
    IsqlResult result = RunTool("gfix", {"-write", "async", connectionString});
    if (result.exitStatus != 0)
        throw std::runtime_error("gfix failed on " + connectionString + ":\n" + result.output);
}

std::string MakeServerWritableFolder(const std::string& prefix)
{
    // mkdtemp replaces the X's in this very string, so it holds the real folder name afterwards.
    // The folder starts out open to its owner alone.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot create a folder " + pattern + ": " + std::strerror(errno));
    // The server runs as its own OS user and creates and writes the database file here.
    chmod(pattern.c_str(), 0777);
    return pattern;
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A failed open leaves the stream in error too, so this check covers both steps.
    if (!file)
        throw std::runtime_error("Cannot write " + path);
}

std::string SqlStringLiteral(const std::string& text)
{
    std::string result = "'";
    // O'Neil becomes 'O''Neil'.
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

}  // namespace testdb
