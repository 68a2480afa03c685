#include "TestDatabaseTemplate.h"

#include "TestDatabaseIsql.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace testdb {

namespace {

const char* const kScriptsWithoutData[] = {"schema.sql", "procedures.sql", "version.sql"};

// The folders of the templates, removed at the end of the process.
class TemplateFolders
{
public:
    ~TemplateFolders()
    {
        for (const auto& folder : folders_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    void Add(const std::string& folder) { folders_.push_back(folder); }

private:
    std::vector<std::string> folders_;
};

std::string ScriptPath(const char* name)
{
    return std::string(KREDORA_DB_DIR) + "/" + name;
}

void CreateEmptyDatabase(const std::string& path)
{
    std::string scriptPath = std::filesystem::path(path).parent_path() / "create.sql";
    WriteTextFile(scriptPath, "CREATE DATABASE '127.0.0.1:" + path +
                                  "' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;\n");
    RunIsqlScript(scriptPath, "");
    std::filesystem::remove(scriptPath);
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
    static TemplateFolders folders;
    static std::string paths[2];

    std::lock_guard<std::mutex> lock(mutex);
    std::string& path = paths[withDemoData ? 1 : 0];
    if (path.empty()) {
        std::string folder = MakeServerWritableFolder("kredora-db-template");
        folders.Add(folder);
        BuildDatabase(folder + "/Medikon2.gdb", withDemoData);
        path = folder + "/Medikon2.gdb";
    }
    return path;
}

}  // namespace testdb
