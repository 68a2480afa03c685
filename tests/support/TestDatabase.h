// A pharmacy database of its own for one test: built from db/*.sql on the tests' own Firebird
// server (127.0.0.1 on the port of the instance that FIREBIRD names), in a fresh folder that the server may write, removed again with the object.
// Works through the isql-fb tool, independently of the program's database layer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class TestDatabase
{
public:
    // One result row: column name -> value as isql prints it ("<null>" for NULL).
    using Row = std::map<std::string, std::string>;

    // Schema, stored procedures and version record; with the demo data on request.
    static std::unique_ptr<TestDatabase> Create(bool withDemoData = false);
    ~TestDatabase();

    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    std::string Folder() const;
    std::string Path() const;              // Folder() + "/Medikon2.gdb"
    std::string ConnectionString() const;  // "127.0.0.1:" + Path()

    // Runs a UTF-8 SQL script (statements ending in ";") and commits. Throws
    // std::runtime_error with isql's output when a statement fails.
    void Execute(const std::string& sqlScript) const;
    // Like Execute, and gives what isql printed.
    std::string ExecuteWithOutput(const std::string& sqlScript) const;
    // Runs one SELECT (or EXECUTE BLOCK that returns rows) and gives its rows.
    std::vector<Row> Select(const std::string& selectStatement) const;

    // The SYSDBA password of the local server: FB_SYSDBA_PASSWORD, else the shipped default.
    static std::string SysdbaPassword();
    // The port of the tests' own server (the instance that FIREBIRD names), and that server as a
    // host named with its port ("127.0.0.1/3058").
    static std::string ServerPort();
    static std::string HostWithPort();

private:
    explicit TestDatabase(std::string folder);

    std::string folder_;
};
