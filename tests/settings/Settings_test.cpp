/*
 * Checks how TSettings loads, holds and saves the values of the Options key, and how AppSettings
 * gives access to one shared holder. Tests plant registry text, construct a TSettings, compare its
 * fields, and then save or reload to see what reaches the file and what stays in memory.
 * FakeConnection stands in for a database connection, whose location takes precedence over the
 * stored one. The TemporaryRegistry comes first in each test, so that loads and saves go to the
 * test's own folder.
 */
#include "TemporaryRegistry.h"
#include "platform/Paths.h"
#include "platform/RegIniFile.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr TRootKey LocalMachine = TRootKey::HKEY_LOCAL_MACHINE;

// A connection whose state a test sets through public fields. It starts open; setting IsOpen to
// false lets a later ReloadSettings be seen to fall back to the registry.
class FakeConnection : public IConnectionState {
public:
    bool IsOpen = true;
    std::string Host = "dbserver";
    std::string Folder = "/srv/medikon";

    bool Connected() const override { return IsOpen; }
    std::string ConnectedHost() const override { return Host; }
    std::string ConnectedFolder() const override { return Folder; }
};

// Whole files are compared with this text, so it has to match what the store writes, including the
// blank line.
const std::string Header = "Windows Registry Editor Version 5.00\n\n";
const std::string OptionsLine = "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n";

// Options key holding the given lines.
std::string OptionsWith(const std::string& values)
{
    return Header + OptionsLine + values;
}

// Turns the outcome of an action into text, so that a test can compare the full message. An action
// that completes gives "no error", which shows up as a mismatch where a failure was expected. Only
// Exception and types derived from it are caught; anything else escapes and fails the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return "no error";
}

}  // namespace

TEST(Settings, AnEmptyRegistryGivesTheDefaultsAndASaveWritesAllThirteenValues)
{
    TemporaryRegistry registry;
    TSettings settings(nullptr);
    EXPECT_EQ(settings.DatabaseHostName, "");
    EXPECT_EQ(settings.DatabaseFolder, "");
    // Holds only where the default export folder is the program's own, so the tests have to run
    // from a writable folder outside the system's folders.
    EXPECT_EQ(settings.DeliveriesExportFileName, ProgramFolder() + "Import_Deliveries.txt");
    EXPECT_EQ(settings.SalesExportFileName, ProgramFolder() + "Import_Sales.txt");
    EXPECT_FALSE(settings.DatabaseLocationChanged);
    EXPECT_FALSE(settings.ConnectedAtLoad);
    EXPECT_TRUE(settings.AllowMultipleInstance);
    EXPECT_EQ(settings.DeliveryPricesRoundFactor, 2);
    EXPECT_EQ(settings.SalePricesRoundFactor, 2);
    EXPECT_FALSE(settings.ExportReimbursment);
    EXPECT_TRUE(settings.IncludeVAT);
    EXPECT_FALSE(settings.ExportAllSales);
    // Of the three sales filters this is the only one that is on by default.
    EXPECT_TRUE(settings.ExportSalesWhenTicketIsPrinted);
    EXPECT_FALSE(settings.ExportSalesWhenHasInvoice);
    EXPECT_FALSE(settings.ExportDeliveryPaymentDate);

    // Loading created the key, nothing more.
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), Header + OptionsLine);

    settings.SaveSettings();
    const std::string folder = ProgramFolder();
    // The whole file is compared, which fixes the order of the values as well as their text.
    // Booleans are written as "0" and "1".
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine),
              OptionsWith("\"DatabaseHostName\"=\"\"\n"
                          "\"DatabaseFolder\"=\"\"\n"
                          "\"DeliveriesExportFileName\"=\"" + folder + "Import_Deliveries.txt\"\n"
                          "\"SalesExportFileName\"=\"" + folder + "Import_Sales.txt\"\n"
                          "\"AllowMultipleInstance\"=\"1\"\n"
                          "\"DeliveryPricesRoundFactor\"=\"2\"\n"
                          "\"SalePricesRoundFactor\"=\"2\"\n"
                          "\"ExportReimbursment\"=\"0\"\n"
                          "\"IncludeVAT\"=\"1\"\n"
                          "\"ExportAllSales\"=\"0\"\n"
                          "\"ExportSalesWhenTicketIsPrinted\"=\"1\"\n"
                          "\"ExportSalesWhenHasInvoice\"=\"0\"\n"
                          "\"ExportDeliveryPaymentDate\"=\"0\"\n"));
}

TEST(Settings, StoredValuesAreLoadedAndSurviveASaveAndReload)
{
    TemporaryRegistry registry;
    // Backslashes are escaped once for C++ and once for the registry text: four here are two in
    // the file and one in the loaded folder. The hex(2) entry holds UTF-16 code units, low byte
    // first: 31,00 is the character "1" and 00,00 is the terminator.
    registry.WriteRoot(LocalMachine, OptionsWith("\"DatabaseHostName\"=\"Сървър\"\n"
                                                 "\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Data\"\n"
                                                 "\"DeliveriesExportFileName\"=\"/srv/out/d.txt\"\n"
                                                 "\"SalesExportFileName\"=\"\"\n"
                                                 "\"AllowMultipleInstance\"=\"0\"\n"
                                                 "\"DeliveryPricesRoundFactor\"=\"4\"\n"
                                                 "\"SalePricesRoundFactor\"=\"5\"\n"
                                                 "\"ExportReimbursment\"=\"1\"\n"
                                                 "\"IncludeVAT\"=\"0\"\n"
                                                 "\"ExportAllSales\"=\"1\"\n"
                                                 "\"ExportSalesWhenTicketIsPrinted\"=\"1\"\n"
                                                 "\"ExportSalesWhenHasInvoice\"=hex(2):31,00,00,00\n"
                                                 "\"ExportDeliveryPaymentDate\"=\"1\"\n"
                                                 "\"Unknown\"=\"kept\"\n"));
    TSettings settings(nullptr);
    EXPECT_EQ(settings.DatabaseHostName, "Сървър");
    EXPECT_EQ(settings.DatabaseFolder, "C:\\Medikon2\\Data");
    EXPECT_EQ(settings.DeliveriesExportFileName, "/srv/out/d.txt");
    EXPECT_EQ(settings.SalesExportFileName, "");  // an empty stored name stays empty
    EXPECT_FALSE(settings.AllowMultipleInstance);
    EXPECT_EQ(settings.GetDeliveryPricesRoundFactor(), 4);
    EXPECT_EQ(settings.GetSalePricesRoundFactor(), 5);
    EXPECT_TRUE(settings.ExportReimbursment);
    EXPECT_FALSE(settings.IncludeVAT);
    // Both stay on until the dialog is shown.
    EXPECT_TRUE(settings.ExportAllSales);
    EXPECT_TRUE(settings.ExportSalesWhenTicketIsPrinted);
    // The hex(2) entry is accepted as a string and reads as "1", hence true.
    EXPECT_TRUE(settings.ExportSalesWhenHasInvoice);
    EXPECT_TRUE(settings.ExportDeliveryPaymentDate);

    settings.SaveSettings();
    const std::string saved = TemporaryRegistry::ReadRoot(LocalMachine);
    // A save updates the key and does not rebuild it, so an entry that TSettings has no field for
    // survives.
    EXPECT_NE(saved.find("\"Unknown\"=\"kept\""), std::string::npos);
    // The entry that was read as hex(2) is written back as a plain quoted string.
    EXPECT_NE(saved.find("\"ExportSalesWhenHasInvoice\"=\"1\""), std::string::npos);
    // These two fields describe the state of the object in memory and are not stored.
    EXPECT_EQ(saved.find("DatabaseLocationChanged"), std::string::npos);
    EXPECT_EQ(saved.find("ConnectedAtLoad"), std::string::npos);

    // A second object can only have got these values from the file, not from the fields of the
    // first.
    TSettings again(nullptr);
    EXPECT_EQ(again.DatabaseHostName, "Сървър");
    EXPECT_EQ(again.SalesExportFileName, "");
    EXPECT_EQ(again.DeliveryPricesRoundFactor, 4);
    EXPECT_FALSE(again.IncludeVAT);
}

TEST(Settings, WithNoSalesFilterSetTicketPrintedSalesAreExported)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine, OptionsWith("\"ExportAllSales\"=\"0\"\n"
                                                 "\"ExportSalesWhenTicketIsPrinted\"=\"0\"\n"
                                                 "\"ExportSalesWhenHasInvoice\"=\"0\"\n"));
    // With all three filters stored as 0, loading turns the ticket filter on, so that one of them
    // is set.
    EXPECT_TRUE(TSettings(nullptr).ExportSalesWhenTicketIsPrinted);

    // ExportAllSales is absent and takes its default, false. The invoice filter alone is enough to
    // leave the ticket filter at its stored 0.
    registry.WriteRoot(LocalMachine, OptionsWith("\"ExportSalesWhenTicketIsPrinted\"=\"0\"\n"
                                                 "\"ExportSalesWhenHasInvoice\"=\"1\"\n"));
    TSettings invoiceOnly(nullptr);
    EXPECT_FALSE(invoiceOnly.ExportSalesWhenTicketIsPrinted);
    EXPECT_TRUE(invoiceOnly.ExportSalesWhenHasInvoice);
}

TEST(Settings, RoundFactorsAreHeldAsReadAndStoredInRange)
{
    TemporaryRegistry registry;
    // The fields keep the number as read; the getters and the save replace one out of range by 2.
    // So "7" is held as 7, but the getter returns 2 and the file receives "2", while "5" stays 5
    // throughout. Text that is no number, such as "abc" or an empty one, already becomes the
    // default 2 on loading.
    const struct {
        const char* stored;
        int32_t held;
        int32_t inRange;
    } cases[] = {
        {"7", 7, 2}, {"abc", 2, 2}, {"1", 1, 2}, {"2", 2, 2}, {"5", 5, 5}, {"6", 6, 2}, {"-3", -3, 2}, {"", 2, 2},
    };
    for (const auto& c : cases) {
        // Both factors get the same text, so one row checks that they follow the same rule.
        registry.WriteRoot(LocalMachine, OptionsWith(std::string("\"DeliveryPricesRoundFactor\"=\"") + c.stored +
                                                     "\"\n\"SalePricesRoundFactor\"=\"" + c.stored + "\"\n"));
        TSettings settings(nullptr);
        EXPECT_EQ(settings.DeliveryPricesRoundFactor, c.held) << c.stored;
        EXPECT_EQ(settings.SalePricesRoundFactor, c.held) << c.stored;
        EXPECT_EQ(settings.GetDeliveryPricesRoundFactor(), c.inRange) << c.stored;
        EXPECT_EQ(settings.GetSalePricesRoundFactor(), c.inRange) << c.stored;
        settings.SaveSettings();
        // Opened after the save, so it shows what was written and not the number still held in the
        // field.
        const TRegIniFile stored(LocalMachine, "Software\\Orvanta\\ExportKredora\\Options");
        EXPECT_EQ(stored.ReadString("", "DeliveryPricesRoundFactor", ""), std::to_string(c.inRange)) << c.stored;
        EXPECT_EQ(stored.ReadString("", "SalePricesRoundFactor", ""), std::to_string(c.inRange)) << c.stored;
    }
}

TEST(Settings, BooleanTextsReadAsTheirIntegerOrTheDefault)
{
    TemporaryRegistry registry;
    // The text is read as an integer and any tested value other than 0 is true, including "2" and
    // "-1". "yes" and the empty text are not integers and leave the field at its default. Two
    // fields with opposite defaults are used to show this: "yes" gives true for IncludeVAT but
    // false for ExportReimbursment.
    const struct {
        const char* stored;
        bool includeVAT;          // default true
        bool exportReimbursment;  // default false
    } cases[] = {
        {"yes", true, false}, {"2", true, true},  {"0", false, false},
        {"1", true, true},    {"-1", true, true}, {"", true, false},
    };
    for (const auto& c : cases) {
        registry.WriteRoot(LocalMachine, OptionsWith(std::string("\"IncludeVAT\"=\"") + c.stored +
                                                     "\"\n\"ExportReimbursment\"=\"" + c.stored + "\"\n"));
        TSettings settings(nullptr);
        EXPECT_EQ(settings.IncludeVAT, c.includeVAT) << c.stored;
        EXPECT_EQ(settings.ExportReimbursment, c.exportReimbursment) << c.stored;
    }
}

TEST(Settings, AnOpenConnectionGivesTheLocationThatIsShownAndStored)
{
    TemporaryRegistry registry;
    // The stored location differs from the connection's in both parts, so the checks below show
    // which source was used.
    registry.WriteRoot(LocalMachine, OptionsWith("\"DatabaseHostName\"=\"registry-host\"\n"
                                                 "\"DatabaseFolder\"=\"/registry/folder\"\n"));
    FakeConnection connection;
    TSettings settings(&connection);
    EXPECT_TRUE(settings.ConnectedAtLoad);
    EXPECT_EQ(settings.DatabaseHostName, "dbserver");
    EXPECT_EQ(settings.DatabaseFolder, "/srv/medikon");

    // The setter changes only the settings; the connection still reports "dbserver". Saving while
    // connected clears the change flag, unlike a save without a connection.
    settings.SetDatabaseHostName("other");
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    settings.SaveSettings();
    EXPECT_FALSE(settings.DatabaseLocationChanged);
    const TRegIniFile stored(LocalMachine, "Software\\Orvanta\\ExportKredora\\Options");
    EXPECT_EQ(stored.ReadString("", "DatabaseHostName", ""), "other");
    // The folder was never set by hand: it came from the connection on loading, and the save put
    // it in place of the registry's own value.
    EXPECT_EQ(stored.ReadString("", "DatabaseFolder", ""), "/srv/medikon");

    // Reloading takes the connection's location again; without one, the registry's.
    settings.ReloadSettings();
    EXPECT_EQ(settings.DatabaseHostName, "dbserver");
    // Closing the connection has no effect on the loaded fields until the next reload.
    connection.IsOpen = false;
    settings.ReloadSettings();
    EXPECT_FALSE(settings.ConnectedAtLoad);
    // This is the name saved above; the original "registry-host" has been overwritten.
    EXPECT_EQ(settings.DatabaseHostName, "other");
}

TEST(Settings, ALocationChangeIsKeptBySavingWhileNotConnected)
{
    TemporaryRegistry registry;
    TSettings settings(nullptr);
    settings.SetDatabaseFolder("/srv/new");
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    settings.SaveSettings();
    // Without a connection the save stores the new folder but leaves the flag set. The reload
    // below is what clears it.
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    settings.ExportAllSales = true;
    settings.ReloadSettings();  // discards what was changed in memory
    EXPECT_FALSE(settings.DatabaseLocationChanged);
    EXPECT_FALSE(settings.ExportAllSales);
    // The folder survives the reload because it was saved first, whereas ExportAllSales was
    // changed after the save and is lost.
    EXPECT_EQ(settings.DatabaseFolder, "/srv/new");
}

TEST(Settings, ALocationDifferingOnlyInLetterCaseIsNoChange)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine, OptionsWith("\"DatabaseHostName\"=\"server\"\n"
                                                 "\"DatabaseFolder\"=\"C:\\\\Аптека\\\\Data\"\n"));
    TSettings settings(nullptr);
    // The comparison ignores case for Cyrillic as well as Latin letters. When only the case
    // differs, the setter leaves the old spelling in place too, so neither the flag nor the text
    // changes.
    settings.SetDatabaseHostName("SERVER");
    settings.SetDatabaseFolder("c:\\АПТЕКА\\data");
    EXPECT_FALSE(settings.DatabaseLocationChanged);
    EXPECT_EQ(settings.DatabaseHostName, "server");
    EXPECT_EQ(settings.DatabaseFolder, "C:\\Аптека\\Data");

    settings.SetDatabaseFolder("C:\\Аптека\\Data2");
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    EXPECT_EQ(settings.DatabaseFolder, "C:\\Аптека\\Data2");
    // Cleared by hand so that the next check can only see the flag raised by the host setter.
    // Emptying the name counts as a change.
    settings.DatabaseLocationChanged = false;
    settings.SetDatabaseHostName("");
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    EXPECT_EQ(settings.DatabaseHostName, "");
}

// A store that cannot be parsed is an error that names the file and the line: the loader that
// raises fails with it; the settings window's loader takes the defaults, keeps the error and
// writes nothing over the store.
TEST(Settings, AKeyThatCannotBeOpenedGivesDefaultsAndSavesNothing)
{
    TemporaryRegistry registry;
    const std::string broken = OptionsWith("\"IncludeVAT\"=\"0\"\n\"Cut");
    registry.WriteRoot(LocalMachine, broken);
    const std::string error = "The settings file '" + TemporaryRegistry::FileOf(LocalMachine) +
                              "' cannot be read: line 5: a quoted text without its closing quote";
    EXPECT_EQ(ErrorOf([&] { TSettings failing(nullptr); }), error);
    // Read-only access does not soften the failure: the message is the same.
    EXPECT_EQ(ErrorOf([&] { TSettings failing(nullptr, TSettingsStoreAccess::ReadOnly); }), error);
    // TakeDefault turns the exception into an entry in UnreadableValueErrors, so the object is
    // constructed and usable.
    TSettings settings(nullptr, TSettingsStoreAccess::ReadWrite, TUnreadableSetting::TakeDefault);
    EXPECT_EQ(settings.UnreadableValueErrors, std::vector<std::string>{error});
    // The stored "0" stands before the broken line, yet the default is taken: no value is used
    // from a file that fails to parse.
    EXPECT_TRUE(settings.IncludeVAT);
    EXPECT_EQ(settings.SalesExportFileName, ProgramFolder() + "Import_Sales.txt");
    settings.SetDatabaseHostName("changed");
    settings.SaveSettings();
    EXPECT_TRUE(settings.DatabaseLocationChanged);
    // The save above raises no error, but the file has to remain byte for byte as it was, or the
    // user's other values would be lost.
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), broken);
}

TEST(Settings, AValueThatIsNotAStringFailsTheLoadAndKeepsWhatWasReadBeforeIt)
{
    TemporaryRegistry registry;
    // Constructed while the registry is still empty, so it holds the defaults and the bad value is
    // first met by a reload.
    TSettings settings(nullptr);
    const std::string stored = OptionsWith("\"ExportReimbursment\"=\"1\"\n"
                                           "\"IncludeVAT\"=dword:00000000\n"
                                           "\"ExportAllSales\"=\"1\"\n");
    registry.WriteRoot(LocalMachine, stored);
    EXPECT_EQ(ErrorOf([&] { settings.ReloadSettings(); }), "Invalid data type for 'IncludeVAT'");
    // Values are read in a fixed order and a failure undoes nothing. ExportReimbursment comes
    // before IncludeVAT and keeps its new "1"; ExportAllSales comes after it, is not reached, and
    // stays false although "1" is stored.
    EXPECT_TRUE(settings.ExportReimbursment);
    EXPECT_FALSE(settings.ExportAllSales);
    // On construction the same error escapes to the caller, so no half-loaded object remains.
    EXPECT_EQ(ErrorOf([&] { TSettings failing(nullptr); }), "Invalid data type for 'IncludeVAT'");
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), stored);
}

TEST(AppSettings, GivesTheHolderThatWasSetAndFailsWithoutOne)
{
    TemporaryRegistry registry;
    // The holder is shared by the whole process, so it is cleared first and the test does not
    // depend on what ran before.
    SetAppSettings(nullptr);
    EXPECT_FALSE(HasAppSettings());
    EXPECT_THROW(AppSettings(), EAssertionFailed);
    TSettings settings(nullptr);
    SetAppSettings(&settings);
    // Comparing addresses shows that the very object that was set is returned, not a copy.
    EXPECT_EQ(&AppSettings(), &settings);
    // The settings object is local to this test, so the holder has to be cleared before it is
    // destroyed, or it would be left pointing at a dead object.
    SetAppSettings(nullptr);
}
