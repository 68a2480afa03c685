#pragma once

#include "TestDatabase.h"
#include "database/DataModule.h"
#include "fb/FbQuery.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A pharmacy database on the local server, the data module connected to it, a registry folder
// of the suite's own and the settings holder with its defaults before every test.
class ExportDbTest : public ::testing::Test {
public:
    using Columns = std::vector<std::pair<std::string, std::string>>;

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static TestDatabase& Database() { return *s_database; }
    static TSettings& Settings() { return *s_settings; }
    static const std::string& TempFolder() { return s_tempFolder; }

    // An open one-row query: SELECT <expression> AS <name>, ... FROM RDB$DATABASE.
    static std::unique_ptr<FbQuery> Row(const Columns& columns);
    // `base` with the named columns replaced (or added) and those named in `drop` left out.
    static Columns With(Columns base, const Columns& changes, const std::vector<std::string>& drop = {});

    static std::string ReadFile(const std::string& path);
    static std::vector<std::string> Fields(const std::string& line);

private:
    static std::unique_ptr<TestDatabase> s_database;
    static std::unique_ptr<TDM> s_dataModule;
    static std::unique_ptr<TSettings> s_settings;
    static std::string s_tempFolder;
};

// The Windows-1251 bytes of a UTF-8 text (the form in which the database hands out texts).
std::string Cp1251(const std::string& utf8);
// A SQL string literal holding the Windows-1251 bytes of a UTF-8 text.
std::string Lit(const std::string& utf8);
