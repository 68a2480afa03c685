/*
 * Builds one database, data module and settings object for a whole suite and shares them through
 * static members, so rows a test changes stay changed for the tests after it. Only the settings
 * listed in the per-test setup are put back. The remaining helpers build one-row queries, split
 * exported lines and turn UTF-8 texts into the single-byte form used in SQL.
 */
#include "ExportTestDatabase.h"

#include "database/AppMisc.h"
#include "platform/RegistryFolder.h"
#include "settings/AppSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::unique_ptr<TestDatabase> ExportDbTest::s_database;
std::unique_ptr<TDM> ExportDbTest::s_dataModule;
std::unique_ptr<TSettings> ExportDbTest::s_settings;
std::string ExportDbTest::s_tempFolder;

void ExportDbTest::SetUpTestSuite()
{
    // mkdtemp overwrites the six X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/kredora-export-XXXXXX";
    s_tempFolder = mkdtemp(pattern);
    std::filesystem::permissions(s_tempFolder, std::filesystem::perms::all);
    SetRegistryFolder(s_tempFolder + "/registry");
    s_database = TestDatabase::Create(true);
    s_dataModule = std::make_unique<TDM>();
    SetDM(s_dataModule.get());
    // A failed assertion returns from here at once and leaves the settings object null.
    ASSERT_TRUE(s_dataModule->ConnectDatabase("127.0.0.1", s_database->Folder()));
    s_settings = std::make_unique<TSettings>(s_dataModule.get());
    SetAppSettings(s_settings.get());
}

void ExportDbTest::TearDownTestSuite()
{
    // The global pointers are cleared before their objects are destroyed, so neither is left
    // dangling.
    SetAppSettings(nullptr);
    s_settings.reset();
    if (s_dataModule)
        s_dataModule->CloseDatabase();
    SetDM(nullptr);
    s_dataModule.reset();
    s_database.reset();
    std::filesystem::remove_all(s_tempFolder);
    SetRegistryFolder("");
}

void ExportDbTest::SetUp()
{
    TSettings& s = Settings();
    s.DeliveryPricesRoundFactor = 2;
    s.SalePricesRoundFactor = 2;
    s.IncludeVAT = true;
    s.ExportReimbursment = false;
    s.ExportAllSales = false;
    s.ExportSalesWhenTicketIsPrinted = true;
    s.ExportSalesWhenHasInvoice = false;
    s.ExportDeliveryPaymentDate = false;
    s.DeliveriesExportFileName = s_tempFolder + "/Import_Deliveries.txt";
    s.SalesExportFileName = s_tempFolder + "/Import_Sales.txt";
}

std::unique_ptr<FbQuery> ExportDbTest::Row(const Columns& columns)
{
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += columns[i].second + " AS " + columns[i].first;
    }
    sql += " FROM RDB$DATABASE";
    return OpenQuery(sql);
}

// A replaced column keeps its position and a new one goes to the end. Dropping comes last, so a
// name in both lists is left out.
ExportDbTest::Columns ExportDbTest::With(Columns base, const Columns& changes, const std::vector<std::string>& drop)
{
    for (const auto& change : changes) {
        bool replaced = false;
        for (auto& column : base)
            if (column.first == change.first) {
                column.second = change.second;
                replaced = true;
            }
        if (!replaced)
            base.push_back(change);
    }
    for (const auto& name : drop)
        std::erase_if(base, [&](const auto& column) { return column.first == name; });
    return base;
}

std::string ExportDbTest::ReadFile(const std::string& path)
{
    // Binary mode keeps every CR LF as stored; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Empty fields count: "a||b|" gives "a", "", "b" and "", and an empty line gives one empty field.
std::vector<std::string> ExportDbTest::Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return fields;
}

#include <iconv.h>
#include <stdexcept>

std::string Cp1251(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open failed");
    std::string input = utf8;
    // No character takes more bytes in Windows-1251 than in UTF-8, so this is always enough room.
    // A two-byte Cyrillic letter gets 3 bytes, leaves 2 unused and is cut to 1.
    std::string output(utf8.size() + 1, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Closed before the result is checked, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        throw std::runtime_error("not representable in Windows-1251: " + utf8);
    output.resize(output.size() - outLeft);
    return output;
}

std::string Lit(const std::string& utf8)
{
    std::string quoted = "'";
    for (const char c : Cp1251(utf8)) {
        quoted += c;
        // A quote is doubled to stay inside the literal: O'Neil becomes 'O''Neil'.
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}
