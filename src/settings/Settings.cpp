/*
 * Loads, holds and saves the export tool's settings. The constructor and ReloadSettings take the
 * database location from an open connection first, and LoadSettings then reads the remaining
 * values from the registry, with the location among them only when unconnected. Every read passes
 * through ReadOrDefault, which applies the chosen policy for unreadable values. Edits of the
 * location go through the setters, which keep DatabaseLocationChanged up to date; assigning the
 * public fields directly bypasses that mark.
 */
#include "Settings.h"

#include "DefaultExportFolder.h"
#include "SettingsKeys.h"
#include "platform/DatabaseLocation.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryException.h"
#include "platform/RegistryRootFile.h"

#include <QCollator>
#include <QString>

namespace {

// Case folding settles the usual match, such as "SERVER" and "server". The collator then also
// accepts texts whose code points differ but which compare as equal.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    const QString left = QString::fromUtf8(a).toCaseFolded();
    const QString right = QString::fromUtf8(b).toCaseFolded();
    // A collator of its own: the shared one behind QString::localeAwareCompare stays allocated
    // until the process ends, and leak checkers report it.
    return left == right || QCollator().compare(left, right) == 0;
}

// An outlying factor becomes 2 rather than the nearest bound: 5 stays 5, but 6 gives 2.
int32_t FactorInRange(int32_t factor)
{
    return factor >= 2 && factor <= 5 ? factor : 2;
}

// Sets `target` to `text` and marks the location changed unless only the letter case differs.
void ChangeLocationPart(std::string& target, const std::string& text, bool& changed)
{
    // A change of letter case alone keeps the old spelling too, not just the mark.
    if (SameTextIgnoringCase(target, text))
        return;
    target = text;
    changed = true;
}

}  // namespace

// The connection and both policies must be in place before the body runs, since ReloadSettings
// uses them. An error raised there means the object never comes into being.
TSettings::TSettings(const IConnectionState* connection, TSettingsStoreAccess access,
                     TUnreadableSetting unreadable)
    : DeliveriesExportFileName(DefaultDeliveriesExportFileName()),
      SalesExportFileName(DefaultSalesExportFileName()),
      m_connection(connection),
      m_access(access),
      m_unreadable(unreadable)
{
    ReloadSettings();
}

std::string TSettings::DefaultDeliveriesExportFileName()
{
    return DefaultExportFolder() + "Import_Deliveries.txt";
}

std::string TSettings::DefaultSalesExportFileName()
{
    return DefaultExportFolder() + "Import_Sales.txt";
}

void TSettings::ReloadSettings()
{
    // Cleared even when unconnected, since the load replaces any edited location with the stored
    // one.
    DatabaseLocationChanged = false;
    const bool connected = TakeConnectionLocation();
    LoadSettings(!connected);
}

// A null connection counts as unconnected. Without a connection the held location and its mark
// stay as they are; with one, any unsaved edit of the location is overwritten.
bool TSettings::TakeConnectionLocation()
{
    ConnectedAtLoad = m_connection && m_connection->Connected();
    if (ConnectedAtLoad) {
        DatabaseFolder = m_connection->ConnectedFolder();
        DatabaseHostName = m_connection->ConnectedHost();
        DatabaseLocationChanged = false;
    }
    return ConnectedAtLoad;
}

// Hands the fallback to the read, which returns it for a missing value, and uses it again when the
// read throws a registry error. Other exceptions pass through under either policy.
template <class TValue, class TRead>
TValue TSettings::ReadOrDefault(const TRead& read, const TValue& fallback)
{
    try {
        return read(fallback);
    } catch (const ERegistryException& error) {
        if (m_unreadable == TUnreadableSetting::Raise)
            throw;
        UnreadableValueErrors.push_back(error.what());
        return fallback;
    }
}

void TSettings::LoadSettings(bool readLocation)
{
    // Emptied first so that the list describes this load alone, not earlier ones.
    UnreadableValueErrors.clear();
    // A store that cannot be parsed holds values the user set: never taken silently for one
    // that holds none.
    ReadOrDefault(
        [](int) {
            // The returned 0 is a dummy: wrapping the check in ReadOrDefault makes a broken store
            // follow the same policy as a broken value, either raising or being recorded before
            // the load goes on.
            if (const std::optional<std::string> problem = RegistryRootProblem(TRootKey::HKEY_LOCAL_MACHINE))
                throw ERegistryException(*problem);
            return 0;
        },
        0);
    // A key that cannot be opened or created is not an error: every read then gives its default.
    const bool readOnly = m_access == TSettingsStoreAccess::ReadOnly;
    // Only read-write access may create the key.
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey, !readOnly,
                               readOnly ? TRegAccess::ReadOnly : TRegAccess::ReadWrite);
    // These three helpers pair each typed read with the policy. The empty section name addresses
    // the values of the opened key itself.
    const auto text = [this, &registry](const char* name, const std::string& fallback) {
        return ReadOrDefault([&](const std::string& value) { return registry.ReadString("", name, value); }, fallback);
    };
    const auto flag = [this, &registry](const char* name, bool fallback) {
        return ReadOrDefault([&](bool value) { return registry.ReadBool("", name, value); }, fallback);
    };
    const auto number = [this, &registry](const char* name, int32_t fallback) {
        return ReadOrDefault([&](int32_t value) { return registry.ReadInteger("", name, value); }, fallback);
    };
    // Skipped when connected, or the stored location would replace the one just taken from the
    // connection.
    if (readLocation) {
        DatabaseFolder = text("DatabaseFolder", "");
        DatabaseHostName = text("DatabaseHostName", "");
    }
    DeliveriesExportFileName = text("DeliveriesExportFileName", DefaultDeliveriesExportFileName());
    SalesExportFileName = text("SalesExportFileName", DefaultSalesExportFileName());
    AllowMultipleInstance = flag("AllowMultipleInstance", true);
    // The raw number is held as stored; the getters apply the range. A stored 7 stays 7 in the
    // field, while GetDeliveryPricesRoundFactor answers 2.
    DeliveryPricesRoundFactor = number("DeliveryPricesRoundFactor", 2);
    SalePricesRoundFactor = number("SalePricesRoundFactor", 2);
    ExportReimbursment = flag("ExportReimbursment", false);
    IncludeVAT = flag("IncludeVAT", true);
    ExportAllSales = flag("ExportAllSales", false);
    ExportSalesWhenTicketIsPrinted = flag("ExportSalesWhenTicketIsPrinted", true);
    ExportSalesWhenHasInvoice = flag("ExportSalesWhenHasInvoice", false);
    // Some sales must always be exported.
    if (!ExportAllSales && !ExportSalesWhenTicketIsPrinted && !ExportSalesWhenHasInvoice)
        ExportSalesWhenTicketIsPrinted = true;
    ExportDeliveryPaymentDate = flag("ExportDeliveryPaymentDate", false);
}

void TSettings::SaveSettings()
{
    {
        TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey);
        // Leaving here keeps DatabaseLocationChanged set, since nothing was stored.
        if (!registry.HasCurrentKey())
            return;
        registry.WriteString("", "DatabaseHostName", DatabaseHostName);
        registry.WriteString("", "DatabaseFolder", DatabaseFolder);
        registry.WriteString("", "DeliveriesExportFileName", DeliveriesExportFileName);
        registry.WriteString("", "SalesExportFileName", SalesExportFileName);
        registry.WriteBool("", "AllowMultipleInstance", AllowMultipleInstance);
        // Written through the getter, so an outlying factor is stored as 2 and the next load reads
        // a valid one.
        registry.WriteInteger("", "DeliveryPricesRoundFactor", GetDeliveryPricesRoundFactor());
        registry.WriteInteger("", "SalePricesRoundFactor", GetSalePricesRoundFactor());
        registry.WriteBool("", "ExportReimbursment", ExportReimbursment);
        registry.WriteBool("", "IncludeVAT", IncludeVAT);
        registry.WriteBool("", "ExportAllSales", ExportAllSales);
        registry.WriteBool("", "ExportSalesWhenTicketIsPrinted", ExportSalesWhenTicketIsPrinted);
        registry.WriteBool("", "ExportSalesWhenHasInvoice", ExportSalesWhenHasInvoice);
        registry.WriteBool("", "ExportDeliveryPaymentDate", ExportDeliveryPaymentDate);
    }
    // A save made without a connection at load leaves the mark standing; ReloadSettings clears it,
    // as does TakeConnectionLocation once connected.
    if (ConnectedAtLoad)
        DatabaseLocationChanged = false;
}

void TSettings::SetDatabaseHostName(const std::string& hostName)
{
    ChangeLocationPart(DatabaseHostName, hostName, DatabaseLocationChanged);
}

void TSettings::SetDatabaseFolder(const std::string& folder)
{
    ChangeLocationPart(DatabaseFolder, folder, DatabaseLocationChanged);
}

void TSettings::BeginLocationEdit()
{
    // Host and folder are joined into one location, so that the later comparison judges them
    // together. Call this before LocationChangedSinceEditBegan, which otherwise compares against
    // an empty start.
    m_editStartLocation = DatabaseLocation(DatabaseHostName, DatabaseFolder);
}

bool TSettings::LocationChangedSinceEditBegan() const
{
    // Compares with the start of the edit, unlike DatabaseLocationChanged, which stays set when a
    // changed part is typed back.
    return !SameTextIgnoringCase(DatabaseLocation(DatabaseHostName, DatabaseFolder), m_editStartLocation);
}

int32_t TSettings::GetDeliveryPricesRoundFactor() const
{
    return FactorInRange(DeliveryPricesRoundFactor);
}

int32_t TSettings::GetSalePricesRoundFactor() const
{
    return FactorInRange(SalePricesRoundFactor);
}
