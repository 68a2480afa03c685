// The command-line exporter run in the test's process against a demo database of its own, with
// a registry store in a fresh folder that names the database and two files in that folder.
#pragma once

#include "CliRun.h"
#include "TestDatabase.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Shared by `SetUp` and `SetOption`, so that an option set by a test replaces the one written at
// the start.
inline const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";

class CliExporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `mkdtemp` writes the folder's final name over the X's, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kredora-cli-XXXXXX";
        m_folder = mkdtemp(pattern);
        m_database = TestDatabase::Create(true);
        SetRegistryFolder(Registry());
        TRegIniFile options(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions);
        options.WriteString("", "DatabaseHostName", "localhost");
        options.WriteString("", "DatabaseFolder", m_database->Folder());
        options.WriteString("", "DeliveriesExportFileName", File("Import_Deliveries.txt"));
        options.WriteString("", "SalesExportFileName", File("Import_Sales.txt"));
        SetRegistryFolder("");
    }
    // Takes the store and the exported files with it; the database object lives on until the
    // fixture is destroyed.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Registry() const { return m_folder + "/registry"; }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }
    // Call it before `Run`: it changes one value in the store file, and the other options stay as
    // they were.
    void SetOption(const std::string& name, const std::string& value)
    {
        SetRegistryFolder(Registry());
        TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions).WriteString("", name, value);
        SetRegistryFolder("");
    }
    // With --registry and the fixture's store, or another store folder.
    TRunResult Run(std::vector<std::string> args) { return RunWithStore(std::move(args), Registry()); }
    TRunResult RunWithStore(std::vector<std::string> args, const std::string& registry)
    {
        // Added last, so tests pass their arguments without `--registry`.
        args.push_back("--registry");
        args.push_back(registry);
        TRunResult result = RunCliCommand(std::move(args));
        // The command runs in this same process, so the registry folder is reset before the test
        // goes on.
        SetRegistryFolder("");
        return result;
    }
    // Binary mode keeps CR LF as it is. A file that cannot be opened gives an empty string and no
    // error, so a test that cares whether a file exists has to ask separately.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string m_folder;
    std::unique_ptr<TestDatabase> m_database;
};
