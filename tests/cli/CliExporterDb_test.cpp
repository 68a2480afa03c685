/*
 * Runs the command-line exporter against a demo Firebird database and checks the exit status, the
 * printed text and the bytes of the import files. The `CliExporter` fixture gives each test its
 * own database, folder and registry store; a test changes the database through `m_database` or the
 * store through `SetOption`, calls `Run`, then reads the files back. Changes build up within a
 * test, so the order of its steps counts. The last two tests also compare the store before and
 * after, since a run has to leave it untouched.
 */
#include "CliExporterFixture.h"
#include "platform/Paths.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <QString>

#include <filesystem>

// Exports both sides first, then the deliveries alone, with the first run's bytes as the reference
// for the second.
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
    // The sales file of the first run has just been removed, so finding none afterwards shows that
    // this run did not write one.
    const auto deliveriesOnly = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries"});
    EXPECT_EQ(deliveriesOnly.Out, "Процесът зашърши успешно!\nФайл за доставките: \"" + File("Import_Deliveries.txt") + "\"\n");
    EXPECT_EQ(Read(File("Import_Deliveries.txt")), deliveries);
    EXPECT_FALSE(std::filesystem::exists(File("Import_Sales.txt")));
}

// Each step starts from what the earlier ones left: the bad sales path, the old version and the
// dropped procedure stay in place to the end. Moving a step can change which failure is met first,
// and with it the expected status.
TEST_F(CliExporter, ExitCodesForEachFailure)
{
    EXPECT_EQ(Run({"--from", "01.10.2026"}).ExitCode, 2);

    // `File` only joins names and creates nothing, so `no-folder` does not exist and the sales
    // file cannot be opened there. The deliveries path is still good.
    SetOption("SalesExportFileName", File("no-folder/s.txt"));
    const auto failed = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Err, "Възникна грешка по време на процеса!\nInvalid filename\n");
    // The failure on the sales side does not take back the deliveries already written.
    EXPECT_GT(std::filesystem::file_size(File("Import_Deliveries.txt")), 0u);

    // From here on the database counts as too old. The next runs ask for deliveries only, because
    // the sales path is still bad.
    m_database->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;");
    const auto old = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries"});
    EXPECT_EQ(old.ExitCode, 5);
    EXPECT_NE(old.Err.find("Желаете ли да прекратите процеса?"), std::string::npos) << old.Err;
    EXPECT_EQ(Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "deliveries", "--accept-old-database"}).ExitCode, 0);

    m_database->Execute("DROP PROCEDURE SP_VIEW_OT4ET_PRODAJ_KREDORA;");
    // Asks for both sides without `--accept-old-database`, while the version is still old and the
    // sales path still bad. Status 4 rather than 5 or 1 shows that the missing procedure is
    // reported ahead of both.
    const auto missing = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(missing.ExitCode, 4);
    EXPECT_EQ(missing.Err, "Не мога да намеря процедурата SP_VIEW_OT4ET_PRODAJ_KREDORA в базата данни!\n");

    SetOption("DatabaseFolder", File("nowhere"));
    const auto unconnected = Run({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_EQ(unconnected.ExitCode, 3);
    // The message, then where the run tried and the server's reason.
    const std::string where = "Грешка при свързване с базата данни!\nБаза данни: 127.0.0.1:" + File("nowhere") +
                              "/Medikon2.gdb\nПричина: I/O error during \"open\" operation for file ";
    // Compares only the start, up to "for file ", so the rest of the server's text may vary. The
    // store says `localhost`, yet the message has to show 127.0.0.1.
    EXPECT_TRUE(unconnected.Err.starts_with(where)) << unconnected.Err;
}

// The deliveries procedure gives one row of the period, with quantity 1 and the given total.
static std::string DeliveryOfTotal(const std::string& total)
{
    // `SET TERM` makes ^ the terminator, so the semicolons inside the body do not end the
    // statement. `total` is pasted in unquoted and must be a plain SQL number. A period without
    // deliveries gives no row at all, and the end date itself is outside the period. With quantity
    // and atomic factor both 1, a price per unit equals the total.
    return "SET TERM ^ ;\n"
           "CREATE OR ALTER PROCEDURE SP_VIEW_DELIVERY_ITEMS (START_DATE DATE, END_DATE DATE,\n"
           "  FILTER_DELIVERY_TYPE_ID INTEGER)\n"
           "RETURNS (DELIVERY_ID INTEGER, DOCUMENT_NO INTEGER, DELIVERY_INVOICE_NO VARCHAR(20),\n"
           "  DELIVERY_DEL_DATE DATE, DELIVERY_TYPE_ID INTEGER, DELIVERY_PAYMENT_DATE DATE, SUPPLIER_ID INTEGER,\n"
           "  SUPPLIER_NAME VARCHAR(120), SUPPLIER_IS_TAX_REGISTERED CHAR(1), SUPPLIER_STICKER VARCHAR(20),\n"
           "  SUPPLIER_BULSTAT VARCHAR(20), SUPPLIER_VAT_ID VARCHAR(20), ARTICLE_ID INTEGER,\n"
           "  ARTICLE_NAME VARCHAR(120), ARTICLE_CYR_NAME VARCHAR(120), MEASURE_ATOMIC_FACTOR INTEGER,\n"
           "  MEASURE_NAME VARCHAR(40), MEASURE_SHORT_NAME VARCHAR(10), DELIVERY_QUANTITY NUMERIC(15,3),\n"
           "  TOTAL_BUY_PRICE NUMERIC(15,2), TOTAL_BUY_PRICE_NO_VAT NUMERIC(15,2))\n"
           "AS\n"
           "BEGIN\n"
           "  FOR SELECT FIRST 1 D.ID, D.DOCUMENT_NO, D.INVOICE_NO, D.DEL_DATE, D.DELIVERY_TYPE_ID, D.PAYMENT_DATE,\n"
           "             S.ID, S.NAME, S.IS_TAX_REGISTERED, S.STICKER, S.BULSTAT, S.VAT_ID,\n"
           "             A.ID, A.NAME, A.CYR_NAME\n"
           "        FROM DELIVERY D\n"
           "          INNER JOIN DELIVERY_ITEM DI ON (DI.DELIVERY_ID = D.ID)\n"
           "          INNER JOIN SUPPLIER S ON (S.ID = D.SUPPLIER_ID)\n"
           "          INNER JOIN ARTICLE A ON (A.ID = DI.ARTICLE_ID)\n"
           "        WHERE D.DEL_DATE >= :START_DATE AND D.DEL_DATE < :END_DATE\n"
           "        INTO :DELIVERY_ID, :DOCUMENT_NO, :DELIVERY_INVOICE_NO, :DELIVERY_DEL_DATE, :DELIVERY_TYPE_ID,\n"
           "             :DELIVERY_PAYMENT_DATE, :SUPPLIER_ID, :SUPPLIER_NAME, :SUPPLIER_IS_TAX_REGISTERED,\n"
           "             :SUPPLIER_STICKER, :SUPPLIER_BULSTAT, :SUPPLIER_VAT_ID,\n"
           "             :ARTICLE_ID, :ARTICLE_NAME, :ARTICLE_CYR_NAME\n"
           "  DO BEGIN\n"
           "    MEASURE_ATOMIC_FACTOR = 1;\n"
           "    MEASURE_NAME = 'box';\n"
           "    MEASURE_SHORT_NAME = 'bx';\n"
           "    DELIVERY_QUANTITY = 1;\n"
           "    TOTAL_BUY_PRICE = " + total + ";\n"
           "    TOTAL_BUY_PRICE_NO_VAT = " + total + ";\n"
           "    SUSPEND;\n"
           "  END\n"
           "END^\n"
           "SET TERM ; ^\n";
}

TEST_F(CliExporter, AnAmountPastTheFourDecimalRangeFailsTheRun)
{
    const std::vector<std::string> deliveries = {"--from", "01.10.2026", "--to", "31.10.2026", "--operations",
                                                 "deliveries"};
    // A signed 64-bit integer with four decimals ends at 922337203685477.5807. Doubles of this
    // size lie 0.125 apart, so .50 still fits and the next one, .625, does not.
    m_database->Execute(DeliveryOfTotal("922337203685477.50"));  // the largest double inside the range
    const auto edge = Run(deliveries);
    EXPECT_EQ(edge.ExitCode, 0) << edge.Err;
    // The search stops at the decimal point, so it holds however many decimals the price is
    // written with; the leading | ties the match to the start of a field.
    EXPECT_NE(Read(File("Import_Deliveries.txt")).find("|922337203685477."), std::string::npos);

    // `CREATE OR ALTER` replaces the procedure of the first half, so only the amount differs
    // between the two runs.
    m_database->Execute(DeliveryOfTotal("1000000000000000"));
    const auto failed = Run(deliveries);
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Err, "Възникна грешка по време на процеса!\nFloating point value out of range\n");
    EXPECT_EQ(failed.Out, "");
}

TEST_F(CliExporter, WritesNoSettingBack)
{
    // The whole store file is kept as text, so even a rewritten value or a changed order of keys
    // would show.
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
    // The reference is taken after the test's own writes, so a difference later can only come from
    // the run.
    const std::string medikonOnly = Read(Registry() + "/HKEY_LOCAL_MACHINE.reg");
    const auto result = Run({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "sales"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Read(Registry() + "/HKEY_LOCAL_MACHINE.reg"), medikonOnly);
    // without settings of its own the sales file goes to the program's folder
    EXPECT_TRUE(std::filesystem::remove(ProgramFolder() + "Import_Sales.txt"));
}

// Settings brought over from Windows, saved by the registry editor (UTF-16LE, byte-order mark,
// CR LF): the run reads them as the same store in UTF-8 and leaves the file as it is.
TEST_F(CliExporter, ReadsAStoreSavedByTheRegistryEditor)
{
    const std::vector<std::string> args = {"--from", "01.10.2026", "--to", "31.10.2026"};
    ASSERT_EQ(Run(args).ExitCode, 0);
    const std::string deliveries = Read(File("Import_Deliveries.txt"));
    const std::string sales = Read(File("Import_Sales.txt"));
    // With both files gone, the comparison at the end can only pass on files that the second run
    // wrote.
    std::filesystem::remove(File("Import_Deliveries.txt"));
    std::filesystem::remove(File("Import_Sales.txt"));

    const std::string store = Registry() + "/HKEY_LOCAL_MACHINE.reg";
    const QString text = QString::fromStdString(Read(store)).replace("\n", "\r\n");
    std::string regedit = "\xFF\xFE";
    // Low byte first, as UTF-16LE asks: R (U+0052) becomes 52 00, and a Cyrillic Д (U+0414)
    // becomes 14 04.
    for (const char16_t unit : text.toStdU16String()) {
        regedit += static_cast<char>(unit & 0xFF);
        regedit += static_cast<char>(unit >> 8);
    }
    // The temporary stream closes at the end of this statement, so the run below finds the
    // complete file.
    std::ofstream(store, std::ios::binary | std::ios::trunc) << regedit;

    const auto result = Run(args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Read(File("Import_Deliveries.txt")), deliveries);
    EXPECT_EQ(Read(File("Import_Sales.txt")), sales);
    EXPECT_EQ(Read(store), regedit);
}
