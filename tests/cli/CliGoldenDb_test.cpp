// A whole month of the demo database exported by the real program and compared byte for byte with
// files checked in under tests/cli/golden: both import files, the run report's line counts and
// totals, and what the run printed. A change of output shows as a failing test here and as a
// reviewed diff of the golden files once tests/cli/golden/regenerate.sh has rewritten them.
#include "CliExporterFixture.h"
#include "TestProcess.h"

#include <clocale>
#include <locale.h>
#include <unistd.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kGoldenDir = KREDORA_SOURCE_DIR "/tests/cli/golden";

// The run is the same under every zone and locale: the files, the report and the printed text.
struct TEnvironment {
    const char* Name;
    std::map<std::string, std::string> Values;
};
const std::vector<TEnvironment> kEnvironments = {
    {"UTC, C locale", {{"TZ", "UTC"}, {"LANG", "C"}, {"LC_ALL", "C"}}},
    {"UTC+14, German (decimal comma)", {{"TZ", "Pacific/Kiritimati"}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}}},
    {"UTC-10, Bulgarian", {{"TZ", "America/Adak"}, {"LANG", "bg_BG.UTF-8"}, {"LC_ALL", ""}}},
};

bool Updating()
{
    const char* update = std::getenv("KREDORA_GOLDEN_UPDATE");
    return update != nullptr && std::string(update) == "1";
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteAll(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.flush()) << path;
}

// Where two texts first differ: the line (counted from 1) and both versions of it.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // The line around that byte, with every byte outside printable ASCII as \xNN (the import
    // files are Windows-1251).
    const auto lineOf = [at](const std::string& text) {
        const size_t begin = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        const std::string line = text.substr(from, text.find('\n', from) - from);
        std::string shown;
        for (const unsigned char byte : line) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += byte >= 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte)) : escaped;
        }
        return shown;
    };
    std::ostringstream message;
    message << "first difference at byte " << at << " (line "
            << std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1
            << ", expected " << expected.size() << " bytes, got " << actual.size() << ")\n  expected: "
            << lineOf(expected) << "\n  actual:   " << lineOf(actual);
    return message.str();
}

// What of the report does not depend on the moment, the machine or the folders: the outcome,
// the period, each file's figures and each step's lines and totals.
std::string ReportSummary(const std::string& reportText)
{
    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(reportText), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << reportText;
    QJsonArray files;
    for (const QJsonValue& value : report["files"].toArray()) {
        QJsonObject file = value.toObject();
        file["name"] = QString::fromStdString(fs::path(file["path"].toString().toStdString()).filename().string());
        file.remove("path");
        files.append(file);
    }
    const QJsonObject summary{{"exitStatus", report["exitStatus"]}, {"outcome", report["outcome"]},
                              {"error", report["error"]},           {"period", report["period"]},
                              {"operations", report["operations"]}, {"filters", report["filters"]},
                              {"files", files},                     {"steps", report["steps"]}};
    return QJsonDocument(summary).toJson(QJsonDocument::Indented).toStdString();
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

class CliGolden : public CliExporter {
protected:
    struct TOutput {
        std::string Deliveries;
        std::string Sales;
        std::string Report;
        std::string Printed;
    };

    // The real program exports October 2026 with the fixture's store, as a scheduled run would.
    TOutput ExportOctober(const TEnvironment& environment, const std::string& deliveriesFile,
                          const std::string& salesFile)
    {
        fs::remove(deliveriesFile);
        fs::remove(salesFile);
        const std::string report = File("report.json");
        TTestProcessOptions options;
        options.Out = TTestStream::ToFile(File("printed.out"));
        options.Err = TTestStream::ToFile(File("printed.err"));
        options.InheritSignals = true;
        options.OwnEnvironment = true;
        for (char** variable = environ; *variable; ++variable) {
            const std::string text(*variable);
            const std::string name = text.substr(0, text.find('='));
            if (name != "ISC_USER" && name != "ISC_PASSWORD" && !environment.Values.count(name))
                options.Environment.push_back(text);
        }
        for (const auto& [name, value] : environment.Values)
            options.Environment.push_back(name + "=" + value);
        TTestProcess program(EXPORT_KREDORA_CLI, {"--period", "2026-10", "--registry", Registry(), "--report", report},
                             options);
        bool inTime = true;
        const TTestProcessEnd ended = program.Wait(std::chrono::seconds(180), &inTime);
        EXPECT_TRUE(inTime) << environment.Name;
        EXPECT_TRUE(ended.Exited) << environment.Name;
        EXPECT_EQ(ended.Status, 0) << environment.Name << ": " << ended.Err;
        const std::string printed = ended.Out + ended.Err;
        return {ReadAll(deliveriesFile), ReadAll(salesFile), ReportSummary(ReadAll(report)),
                Replaced(printed, m_folder, "$OUT")};
    }

    // Compares with the golden files of `name`, or rewrites them under KREDORA_GOLDEN_UPDATE=1.
    static void ExpectGolden(const std::string& name, const TOutput& output, const std::string& context)
    {
        const fs::path dir = fs::path(kGoldenDir) / name;
        const std::vector<std::pair<std::string, const std::string*>> files = {
            {"Import_Deliveries.txt", &output.Deliveries},
            {"Import_Sales.txt", &output.Sales},
            {"report.json", &output.Report},
            {"printed.txt", &output.Printed}};
        for (const auto& [file, content] : files) {
            if (Updating()) {
                WriteAll(dir / file, *content);
                continue;
            }
            ASSERT_TRUE(fs::is_regular_file(dir / file)) << dir / file << " is missing: run tests/cli/golden/regenerate.sh";
            const std::string expected = ReadAll(dir / file);
            EXPECT_TRUE(expected == *content) << name << "/" << file << " under " << context << ": "
                                              << FirstDifference(expected, *content);
        }
    }

    // A zone or locale the machine does not have would fall back to UTC or C unseen, and the
    // case would test nothing: each must be there (scripts/install-packages.sh installs them).
    static void ExpectZoneAndLocaleInstalled(const TEnvironment& environment)
    {
        for (const auto& [name, value] : environment.Values) {
            if (value.empty() || value == "C" || value == "UTC")
                continue;
            if (name == "TZ") {
                EXPECT_TRUE(fs::is_regular_file("/usr/share/zoneinfo/" + value)) << "time zone " << value << " is missing";
            } else if (locale_t locale = newlocale(LC_ALL_MASK, value.c_str(), locale_t{})) {
                freelocale(locale);
            } else {
                ADD_FAILURE() << "locale " << value << " is not installed";
            }
        }
    }

    // October's latest payment date is 30.11.2026, which a delivery line leaves out when it is
    // today: from December 2026 on, in every time zone, the month's bytes no longer change.
    static void ExpectClockPastOctober()
    {
        ASSERT_GT(QDate::currentDate(), QDate(2026, 12, 1))
            << "the golden files of October 2026 hold for a clock after 01.12.2026";
    }

    void ChangeEverySetting(int32_t salePricesRoundFactor)
    {
        SetRegistryFolder(Registry());
        TRegIniFile options(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions);
        options.WriteString("", "DatabaseHostName", "127.0.0.1");
        options.WriteString("", "DeliveriesExportFileName", File("доставки октомври.txt"));
        options.WriteString("", "SalesExportFileName", File("продажби октомври.txt"));
        // Firebird's user names do not depend on case: the same user, not the default text.
        options.WriteString("", "DatabaseUserName", "sysdba");
        options.WriteBool("", "AllowMultipleInstance", false);
        options.WriteInteger("", "DeliveryPricesRoundFactor", 5);
        options.WriteInteger("", "SalePricesRoundFactor", salePricesRoundFactor);
        options.WriteBool("", "ExportReimbursment", true);
        options.WriteBool("", "IncludeVAT", false);
        options.WriteBool("", "ExportAllSales", true);
        options.WriteBool("", "ExportSalesWhenTicketIsPrinted", false);
        options.WriteBool("", "ExportSalesWhenHasInvoice", true);
        options.WriteBool("", "ExportDeliveryPaymentDate", true);
        SetRegistryFolder("");
    }
};

TEST_F(CliGolden, OctoberWithDefaultSettingsIsTheGoldenMonthInEveryZoneAndLocale)
{
    ExpectClockPastOctober();
    for (const TEnvironment& environment : kEnvironments) {
        ExpectZoneAndLocaleInstalled(environment);
        const TOutput output = ExportOctober(environment, File("Import_Deliveries.txt"), File("Import_Sales.txt"));
        ExpectGolden("2026-10-defaults", output, environment.Name);
        if (Updating())
            break;
    }
}

TEST_F(CliGolden, OctoberWithEverySettingChangedIsTheGoldenMonthInEveryZoneAndLocale)
{
    ExpectClockPastOctober();
    ChangeEverySetting(3);
    for (const TEnvironment& environment : kEnvironments) {
        ExpectZoneAndLocaleInstalled(environment);
        const TOutput output =
            ExportOctober(environment, File("доставки октомври.txt"), File("продажби октомври.txt"));
        ExpectGolden("2026-10-every-setting-changed", output, environment.Name);
        if (Updating())
            break;
    }
}

// The sales prices round factor is kept and shown, but every price of both files takes its
// decimals from the delivery prices round factor: no value of it changes a byte.
TEST_F(CliGolden, SalePricesRoundFactorChangesNoByteOfEitherFile)
{
    ExpectClockPastOctober();
    if (Updating())
        GTEST_SKIP() << "compares with golden files only";
    for (const int32_t factor : {2, 4, 5, 0, 9, 5555}) {
        ChangeEverySetting(factor);
        const TOutput output =
            ExportOctober(kEnvironments.front(), File("доставки октомври.txt"), File("продажби октомври.txt"));
        ExpectGolden("2026-10-every-setting-changed", output, "SalePricesRoundFactor " + std::to_string(factor));
    }
}

}  // namespace
