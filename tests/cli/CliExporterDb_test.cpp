#include "CliExporterFixture.h"
#include "platform/Paths.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <filesystem>

TEST_F(CliExporter, ExportsTheDemoMonthAndNamesTheFiles)
{
    const auto result = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "Процесът зашърши успешно!\nФайл за доставките: \"" + File("Import_Deliveries.txt") +
                              "\"\nФайл за продажбите: \"" + File("Import_Sales.txt") + "\"\n");
    EXPECT_EQ(result.Err, "");
    const std::string deliveries = Read(File("Import_Deliveries.txt"));
    const std::string sales = Read(File("Import_Sales.txt"));
    EXPECT_GT(deliveries.size(), 1000u);
    EXPECT_GT(sales.size(), 1000u);
    EXPECT_EQ(deliveries.substr(deliveries.size() - 2), "\r\n");

    // the same run for one side writes the same bytes and names only its file
    std::filesystem::remove(File("Import_Sales.txt"));
    const auto deliveriesOnly = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries"});
    EXPECT_EQ(deliveriesOnly.Out, "Процесът зашърши успешно!\nФайл за доставките: \"" + File("Import_Deliveries.txt") + "\"\n");
    EXPECT_EQ(Read(File("Import_Deliveries.txt")), deliveries);
    EXPECT_FALSE(std::filesystem::exists(File("Import_Sales.txt")));
}

TEST_F(CliExporter, ExitCodesForEachFailure)
{
    EXPECT_EQ(Run({"--from", "01.10.2026"}).ExitCode, 2);

    SetOption("SalesExportFileName", File("no-folder/s.txt"));
    const auto failed = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Err, "Възникна грешка по време на процеса!\nInvalid filename\n");
    EXPECT_GT(std::filesystem::file_size(File("Import_Deliveries.txt")), 0u);

    m_database->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;");
    const auto old = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries"});
    EXPECT_EQ(old.ExitCode, 5);
    EXPECT_NE(old.Err.find("Желаете ли да прекратите процеса?"), std::string::npos) << old.Err;
    EXPECT_EQ(Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries", "--accept-old-database"}).ExitCode, 0);

    m_database->Execute("DROP PROCEDURE SP_VIEW_OT4ET_PRODAJ_KREDORA;");
    const auto missing = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(missing.ExitCode, 4);
    EXPECT_EQ(missing.Err, "Не мога да намеря процедурата SP_VIEW_OT4ET_PRODAJ_KREDORA в базата данни!\n");

    SetOption("DatabaseFolder", File("nowhere"));
    const auto unconnected = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(unconnected.ExitCode, 3);
    EXPECT_EQ(unconnected.Err, "Грешка при свързване с базата данни!\n");
}

TEST_F(CliExporter, WritesNoSettingBack)
{
    const std::string before = Read(Registry() + "/HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "sales"}).ExitCode, 0);
    EXPECT_EQ(Read(Registry() + "/HKEY_LOCAL_MACHINE.reg"), before);
    EXPECT_FALSE(std::filesystem::exists(Registry() + "/HKEY_CURRENT_USER.reg"));

    // connected through the pharmacy system's key alone: the tool's key is not created
    std::filesystem::remove_all(Registry());
    SetRegistryFolder(Registry());
    {
        TRegIniFile medikon(TRootKey::HKEY_LOCAL_MACHINE, "Software\\Orvanta\\Medikon2\\Options");
        medikon.WriteString("", "DatabaseHostName", "localhost");
        medikon.WriteString("", "DatabaseFolder", m_database->Folder());
    }
    SetRegistryFolder("");
    const std::string medikonOnly = Read(Registry() + "/HKEY_LOCAL_MACHINE.reg");
    const auto result = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "sales"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Read(Registry() + "/HKEY_LOCAL_MACHINE.reg"), medikonOnly);
    // without settings of its own the sales file goes to the program's folder
    EXPECT_TRUE(std::filesystem::remove(ProgramFolder() + "Import_Sales.txt"));
}
