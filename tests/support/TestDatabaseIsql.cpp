#include "TestDatabaseIsql.h"

#include "TestDatabase.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        if (std::strncmp(*entry, "ISC_USER=", 9) != 0 && std::strncmp(*entry, "ISC_PASSWORD=", 13) != 0)
            result.emplace_back(*entry);
    }
    result.emplace_back("ISC_USER=SYSDBA");
    result.emplace_back("ISC_PASSWORD=" + TestDatabase::SysdbaPassword());
    return result;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

IsqlResult RunTool(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed: " + std::string(std::strerror(errno)));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = ChildEnvironment();
    std::vector<char*> argv = PointersTo(argumentTexts);
    std::vector<char*> envp = PointersTo(environmentTexts);

    pid_t child = 0;
    int spawnError = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("Cannot run " + program + ": " + std::strerror(spawnError));
    }

    IsqlResult result;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0)
            result.output.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

IsqlResult RunIsql(const std::vector<std::string>& arguments)
{
    return RunTool("isql-fb", arguments);
}

std::string RunIsqlScript(const std::string& scriptPath, const std::string& database)
{
    std::vector<std::string> arguments{"-q", "-b", "-m", "-ch", "UTF8", "-i", scriptPath};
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
    if (!file)
        throw std::runtime_error("Cannot write " + path);
}

std::string SqlStringLiteral(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

}  // namespace testdb
