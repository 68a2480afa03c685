#pragma once

#include "ConnectionState.h"

#include <cstdint>
#include <string>
#include <vector>

// The export tool's settings, held in memory for the whole run and stored as string values
// under HKEY_LOCAL_MACHINE\Software\Orvanta\ExportKredora\Options. Each value carries the name
// of the registry value that stores it. The settings window is built on this class; the plain
// holder writes nothing when it goes away.
// ReadOnly loads without ever creating the key or touching the store (the command-line
// exporter writes no setting back).
enum class TSettingsStoreAccess { ReadWrite, ReadOnly };
// A stored value of another registry type than its own: the load raises its error, or the value
// takes its default and the error is kept in UnreadableValueErrors (the settings window, which
// must open so that the user can mend the value; saving then replaces it).
enum class TUnreadableSetting { Raise, TakeDefault };

class TSettings {
public:
    // `connection` tells whether the database is open and where (nullptr: never connected).
    // Loads the settings (ReloadSettings); registry errors pass to the caller.
    explicit TSettings(const IConnectionState* connection,
                       TSettingsStoreAccess access = TSettingsStoreAccess::ReadWrite,
                       TUnreadableSetting unreadable = TUnreadableSetting::Raise);
    virtual ~TSettings() = default;

    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    std::string DatabaseHostName;
    std::string DatabaseFolder;
    std::string DeliveriesExportFileName;
    std::string SalesExportFileName;
    bool DatabaseLocationChanged = false;
    bool ConnectedAtLoad = false;
    bool AllowMultipleInstance = true;
    int32_t DeliveryPricesRoundFactor = 2;
    int32_t SalePricesRoundFactor = 2;
    bool ExportReimbursment = false;
    bool IncludeVAT = true;
    bool ExportAllSales = false;
    bool ExportSalesWhenTicketIsPrinted = true;
    bool ExportSalesWhenHasInvoice = false;
    bool ExportDeliveryPaymentDate = false;
    // The errors of the values that took their default at the latest load (TakeDefault only).
    std::vector<std::string> UnreadableValueErrors;

    // Reads every value again; the location comes from the open connection when there is one.
    void ReloadSettings();
    // Takes the location of the open connection; answers whether the database is connected.
    bool TakeConnectionLocation();
    void LoadSettings(bool readLocation);
    // Writes all thirteen stored values; nothing when the key cannot be opened or created.
    void SaveSettings();

    // A text that differs from the held one other than in letter case replaces it and marks
    // the location as changed.
    void SetDatabaseHostName(const std::string& hostName);
    void SetDatabaseFolder(const std::string& folder);

    // Remembers the held location as the one an edit of the settings starts from.
    void BeginLocationEdit();
    // Whether the held location leads to another database than the one the edit started from.
    // A location changed and changed back, retyped in other letter case or with a trailing
    // delimiter, or this computer under another of its names, leads to the same one.
    bool LocationChangedSinceEditBegan() const;

    // The held factor when it lies in 2..5, else 2.
    int32_t GetDeliveryPricesRoundFactor() const;
    int32_t GetSalePricesRoundFactor() const;

    static std::string DefaultDeliveriesExportFileName();
    static std::string DefaultSalesExportFileName();

private:
    template <class TValue, class TRead>
    TValue ReadOrDefault(const TRead& read, const TValue& fallback);

    const IConnectionState* m_connection;
    std::string m_editStartLocation;
    TSettingsStoreAccess m_access;
    TUnreadableSetting m_unreadable;
};
