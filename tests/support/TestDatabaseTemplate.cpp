#include "TestDatabaseTemplate.h"

#include "TestDatabaseIsql.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testdb {

namespace {

const char* const kScriptsWithoutData[] = {"schema.sql", "procedures.sql", "version.sql"};

std::string ScriptPath(const char* name)
{
    return std::string(KREDORA_DB_DIR) + "/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// FNV-1a over the scripts that make a database of this kind: a changed script gives a new name.
std::string ScriptsFingerprint(bool withDemoData)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const std::string& text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    for (const char* script : kScriptsWithoutData)
        add(ReadFile(ScriptPath(script)));
    if (withDemoData)
        add(ReadFile(ScriptPath("demo-data.sql")));
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

void CreateEmptyDatabase(const std::string& path)
{
    std::string scriptPath = std::filesystem::path(path).parent_path() / "create.sql";
    WriteTextFile(scriptPath, "CREATE DATABASE " + SqlStringLiteral("127.0.0.1:" + path) +
                                  " PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;\n");
    RunIsqlScript(scriptPath, "");
    std::filesystem::remove(scriptPath);
}

// Ready-made databases live in a folder of the temporary directory shared by all test
// processes of this user (ctest runs every test case in a process of its own). A missing
// one is built in a folder of its own and renamed into place, so that a reader never sees
// a half-built file; two processes that build the same one at once give the same content.
std::string BuildCachedTemplate(bool withDemoData)
{
    const std::filesystem::path cacheFolder =
        std::filesystem::temp_directory_path() / ("kredora-db-cache-" + std::to_string(getuid()));
    const std::filesystem::path cached =
        cacheFolder / (ScriptsFingerprint(withDemoData) + (withDemoData ? "-demo.gdb" : "-plain.gdb"));
    if (std::filesystem::exists(cached))
        return cached.string();

    std::filesystem::create_directories(cacheFolder);
    const std::string buildFolder = MakeServerWritableFolder("kredora-db-build");
    try {
        BuildDatabase(buildFolder + "/Medikon2.gdb", withDemoData);
        std::filesystem::rename(buildFolder + "/Medikon2.gdb", cached);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(buildFolder, ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove_all(buildFolder, ignored);
    return cached.string();
}

}  // namespace

void BuildDatabase(const std::string& path, bool withDemoData)
{
    CreateEmptyDatabase(path);
    const std::string connection = "127.0.0.1:" + path;
    SetAsyncWrites(connection);
    for (const char* script : kScriptsWithoutData)
        RunIsqlScript(ScriptPath(script), connection);
    if (withDemoData)
        RunIsqlScript(ScriptPath("demo-data.sql"), connection);
}

std::string TemplatePath(bool withDemoData)
{
    static std::mutex mutex;
    static std::string paths[2];

    std::lock_guard<std::mutex> lock(mutex);
    std::string& path = paths[withDemoData ? 1 : 0];
    if (path.empty())
        path = BuildCachedTemplate(withDemoData);
    return path;
}

}  // namespace testdb
