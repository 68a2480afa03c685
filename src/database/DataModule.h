#pragma once

#include "fb/FbDatabase.h"
#include "fb/FbTransaction.h"
#include "platform/TextEncoding.h"
#include "platform/WireCompression.h"
#include "settings/ConnectionState.h"

#include <optional>
#include <string>

// The one connection of the program to the pharmacy database and its one transaction.
// The window program and the command-line exporter both connect through it.
class TDM : public IConnectionState {
public:
    TDM();
    ~TDM() override;  // CloseDatabase
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Drops any connection, then connects to Medikon2.gdb in `folder` on `host`.
    // Answers false on any failure, without a message.
    bool ConnectDatabase(const std::string& host, const std::string& folder);
    // The start-up connection: the pharmacy system's own key first, then the tool's key.
    // A location value that cannot be read (a value of the wrong type) ends it unconnected,
    // with the error in ConnectError().
    bool ConnectFromRegistry();
    const std::string& ConnectError() const { return m_connectError; }
    // Why the last connect failed: the database tried ("host:path", empty when no location was
    // there to try), the server's or the system's own text, and its error code (0 if none).
    // What kind of failure, where the server's or the system's words do not say it well.
    enum class TConnectFault {
        ServerOrSystem,   // the Reason says it
        UserNameTooLong,  // longer than the server takes (FbDatabase::MaxUserNameBytes): not sent
        PasswordTooLong,
        NoAnswer,         // the server took the connection and did not answer in time
    };
    struct TConnectFailure {
        std::string DatabaseName;
        std::string Reason;
        long GdsCode = 0;
        TConnectFault Fault = TConnectFault::ServerOrSystem;
    };
    // How long a connection waits for the server.
    static const int ConnectTimeoutSeconds;
    const TConnectFailure& LastConnectFailure() const { return m_lastConnectFailure; }
    // The stored location whose failure the start-up connection kept; nothing after a success
    // or when no key held a location.
    struct TLocation {
        std::string Host;
        std::string Folder;
    };
    const std::optional<TLocation>& FailedStartLocation() const { return m_failedLocation; }
    // Why the latest ConnectDatabase failed, in the words of the server or the system (UTF-8);
    // empty after a success or when it failed before asking the server.
    std::string ConnectFailureReason() const { return MessageToUtf8(m_lastConnectFailure.Reason); }
    void SetConnectError(const std::string& error) { m_connectError = error; }
    // A user name or password that replaces the stored one in every later connection.
    void OverrideCredentials(std::optional<std::string> userName, std::optional<std::string> password);
    // The user name the next connect uses (the override, else the stored one).
    std::string UserNameInUse() const;
    // The wire compression of every later connection in place of the stored setting.
    void OverrideWireCompression(std::optional<TWireCompression> mode) { m_wireCompressionOverride = mode; }
    // What the latest connection attempt asked for (the override, else the stored setting);
    // nothing before an attempt or when the stored setting could not be read.
    std::optional<TWireCompression> WireCompression() const { return m_wireCompression; }
    // Commits retaining when a transaction runs, then disconnects.
    void CloseDatabase();

    bool Connected() const override;
    std::string ConnectedHost() const override { return m_connectedHost; }
    std::string ConnectedFolder() const override { return m_connectedFolder; }
    void SetConnectedLocation(const std::string& host, const std::string& folder);

    FbDatabase& Database() { return m_database; }
    FbTransaction& Transaction() { return m_transaction; }

    // "127.0.0.1:" + path for this computer, else host + ":" + path.
    // Drops every attachment of the program (this data module's and the run's own), so that
    // a statement running on any of them ends at once with an error; safe from any thread
    // (the watcher of the termination signals calls it).
    static void DropAttachment();

    static std::string DatabaseNameFor(const std::string& host, const std::string& folder);

    static const char* const DatabaseFileName;  // "Medikon2.gdb"

private:
    bool ConnectFromKey(const std::string& keyPath, const std::string& subSection, bool readOnly);
    void WithdrawDroppableHandle();

    FbDatabase m_database;
    FbTransaction m_transaction;
    std::string m_connectedHost;
    std::string m_connectedFolder;
    std::string m_connectError;
    TConnectFailure m_lastConnectFailure;
    std::optional<TLocation> m_failedLocation;
    std::optional<std::string> m_userNameOverride;
    std::optional<std::string> m_passwordOverride;
    std::optional<TWireCompression> m_wireCompressionOverride;
    std::optional<TWireCompression> m_wireCompression;
};

// The process-wide data module (set by whoever creates it: the window program, the
// command-line exporter, the tests).
TDM& DM();
void SetDM(TDM* dataModule);
bool HasDM();
