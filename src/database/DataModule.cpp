/*
 * Owns the program's database connection and its transaction, and keeps the reason when connecting
 * fails. ConnectFromRegistry tries two registry keys in turn; ConnectFromKey reads host and folder
 * from one, and ConnectDatabase closes the old connection, gathers credentials and options, and
 * attaches. The attachment handle is entered in DroppableAttachments after opening and withdrawn
 * before each close. The rest of the program reaches the module through DM(), which needs an
 * earlier SetDM.
 */
#include "DataModule.h"

#include "AppMisc.h"
#include "DroppableAttachments.h"
#include "fb/FbError.h"
#include "platform/DatabaseLocation.h"
#include "platform/Exception.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryException.h"
#include "platform/RegistryRootFile.h"
#include "platform/TextEncoding.h"
#include "settings/DatabaseCredentials.h"
#include "settings/StoredWireCompression.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <utility>

namespace {

// Set by SetDM and not deleted here: whoever creates the module owns it.
TDM* g_dataModule = nullptr;
const char* const kMedikonKey = "Software\\Orvanta\\Medikon2";
const char* const kToolOptionsKey = "Software\\Orvanta\\ExportKredora\\Options";
const int kConnectTimeoutSeconds = 10;

// A server that took the connection and then stays silent ends the wait with the same code as
// one that refuses the connection at once; the time spent tells them apart.
TDM::TConnectFault FaultOf(const EDatabaseError& error, std::chrono::steady_clock::duration waited)
{
    // One second of slack below the limit: with 10 seconds, a rejection after 9.5 counts as no
    // answer, one after 0.2 as the server's own refusal.
    if (error.GdsCode == isc_connect_reject && waited >= std::chrono::seconds(kConnectTimeoutSeconds - 1))
        return TDM::TConnectFault::NoAnswer;
    return TDM::TConnectFault::ServerOrSystem;
}

} // namespace

const int TDM::ConnectTimeoutSeconds = kConnectTimeoutSeconds;

const char* const TDM::DatabaseFileName = kDatabaseFileName;

TDM::TDM() : m_transaction(m_database) {}

TDM::~TDM()
{
    try {
        CloseDatabase();
    } catch (...) {
        // the program is ending; nothing left to tell the user
    }
}

// The same name is used for the attach and for the failure record, so the message names the place
// that was really tried.
std::string TDM::DatabaseNameFor(const std::string& host, const std::string& folder)
{
    return DatabaseLocation(host, folder);
}

// Returns false on failure instead of throwing, with the details in m_lastConnectFailure.
// Uncommitted work of the old connection is rolled back, unlike in CloseDatabase, which commits
// it.
bool TDM::ConnectDatabase(const std::string& host, const std::string& folder)
{
    // Filled in before the attempt, so that even a failure without a message carries the database
    // name.
    m_lastConnectFailure = TConnectFailure{DatabaseNameFor(host, folder), std::string(), 0, TConnectFault::ServerOrSystem};
    // Stays empty if the attempt ends before the setting has been read.
    m_wireCompression.reset();
    std::chrono::steady_clock::time_point attaching = std::chrono::steady_clock::now();
    try {
        if (m_transaction.InTransaction()) {
            try {
                m_transaction.Rollback();
            } catch (...) {
                // A rollback that fails, for instance on a lost connection, must not prevent the
                // new one.
                m_transaction.Reset();
            }
        }
        // Withdrawn while the handle is still valid; after Close it would no longer name this
        // attachment.
        WithdrawDroppableHandle();
        m_database.Close();
        TDatabaseCredentials credentials;
        // The stored credentials are read unless both overrides are set, so with a full override
        // an unreadable store cannot fail the connection.
        if (!m_userNameOverride || !m_passwordOverride)
            credentials = ReadDatabaseCredentials();
        // Each part is overridden on its own: with just a user name given, the password still
        // comes from the store.
        credentials.UserName = m_userNameOverride.value_or(credentials.UserName);
        credentials.Password = m_passwordOverride.value_or(credentials.Password);
        m_database.SetDatabaseName(DatabaseNameFor(host, folder));
        m_database.SetCredentials(credentials.UserName, credentials.Password);
        m_database.SetCharacterSet("WIN1251");
        m_database.SetConnectTimeout(kConnectTimeoutSeconds);
        // Keeps the setting itself; whether compression is really asked for also depends on the
        // host.
        m_wireCompression = m_wireCompressionOverride ? *m_wireCompressionOverride : ReadStoredWireCompression();
        m_database.SetWireCompression(AsksForWireCompression(*m_wireCompression, host));
        // Restarted right before the attach, so that the time spent closing and reading settings
        // does not count as waiting for the server.
        attaching = std::chrono::steady_clock::now();
        m_database.Open();
        // The handle exists only once Open has succeeded.
        DroppableAttachments::Add(*m_database.Handle());
        m_transaction.StartTransaction();
        return true;
    } catch (const ERegistryException& error) {
        // A user name, password or wire compression stored with another type or value: said, not
        // guessed at.
        m_connectError = error.what();
        // This handler also sets m_connectError, which the handlers below leave alone. They run
        // from specific to general, as the first match wins.
        m_lastConnectFailure.Reason = error.what();
    } catch (const EConnectParameterTooLong& error) {
        m_lastConnectFailure.Reason = error.what();
        if (error.Parameter == EConnectParameterTooLong::TParameter::UserName)
            m_lastConnectFailure.Fault = TConnectFault::UserNameTooLong;
        else if (error.Parameter == EConnectParameterTooLong::TParameter::Password)
            m_lastConnectFailure.Fault = TConnectFault::PasswordTooLong;
    } catch (const EDatabaseError& error) {
        // the server's or the system's reason: refused, no route, timed out, login refused
        m_lastConnectFailure.Reason = error.what();
        m_lastConnectFailure.GdsCode = error.GdsCode;
        m_lastConnectFailure.Fault = FaultOf(error, std::chrono::steady_clock::now() - attaching);
    } catch (const std::exception& error) {
        m_lastConnectFailure.Reason = error.what();
    } catch (...) {
    }
    // Each failure ends here. Open may have succeeded and StartTransaction failed, so the handle
    // can already be entered and has to be withdrawn before Close.
    m_transaction.Reset();
    WithdrawDroppableHandle();
    m_database.Close();
    return false;
}

// Takes effect at the next ConnectDatabase. Passing nullopt removes that override.
void TDM::OverrideCredentials(std::optional<std::string> userName, std::optional<std::string> password)
{
    m_userNameOverride = std::move(userName);
    m_passwordOverride = std::move(password);
}

std::string TDM::UserNameInUse() const
{
    if (m_userNameOverride)
        return *m_userNameOverride;
    try {
        return ReadDatabaseCredentials().UserName;
    } catch (const std::exception&) {
        // An unreadable store gives an empty name here, not an error.
        return std::string();
    }
}

// A missing key returns false without an attempt and leaves m_failedLocation and
// m_lastConnectFailure untouched. Errors from reading the values pass through to the caller.
bool TDM::ConnectFromKey(const std::string& keyPath, const std::string& subSection, bool readOnly)
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, keyPath, false,
                               readOnly ? TRegAccess::ReadOnly : TRegAccess::ReadWrite);
    if (!registry.HasCurrentKey())
        return false;
    const std::string host = registry.ReadString(subSection, "DatabaseHostName", "");
    const std::string folder = registry.ReadString(subSection, "DatabaseFolder", "");
    if (!ConnectDatabase(host, folder)) {
        m_failedLocation = TLocation{host, folder};
        return false;
    }
    m_failedLocation.reset();
    // Recorded only after success, so a failed attempt does not replace the last location that
    // worked.
    SetConnectedLocation(host, folder);
    return true;
}

bool TDM::ConnectFromRegistry()
{
    m_connectError.clear();
    m_lastConnectFailure = TConnectFailure{};
    m_failedLocation.reset();
    // Checked before either key is tried: a problem with the root concerns both.
    if (const std::optional<std::string> problem = RegistryRootProblem(TRootKey::HKEY_LOCAL_MACHINE)) {
        m_connectError = *problem;
        return false;
    }
    try {
        if (ConnectFromKey(kMedikonKey, "Options", true))
            return true;
        // The pharmacy system's own location is the one the user knows: when the tool's key
        // does not connect either, the failure told is the first one.
        const std::optional<TConnectFailure> pharmacyFailure =
            m_lastConnectFailure.DatabaseName.empty() ? std::nullopt : std::optional(m_lastConnectFailure);
        // Saved together with the failure, since the second attempt overwrites both members.
        const std::optional<TLocation> pharmacyLocation = m_failedLocation;
        if (ConnectFromKey(kToolOptionsKey, "", true))
            return true;
        // An empty DatabaseName showed that the first key led to no attempt; then the second key's
        // failure is the one that stands.
        if (pharmacyFailure) {
            m_lastConnectFailure = *pharmacyFailure;
            m_failedLocation = pharmacyLocation;
        }
        return false;
    } catch (const std::exception& error) {
        // A location value that cannot be read (stored with another type) ends the start-up
        // connection with its error, in either key.
        m_connectError = error.what();
        return false;
    }
}

// Commits pending work, then ends the transaction, then detaches.
void TDM::CloseDatabase()
{
    WithdrawDroppableHandle();
    if (m_transaction.InTransaction()) {
        // Commits but keeps the transaction open, which is why it still has to be ended below.
        m_transaction.CommitRetaining();
        // The retained context holds nothing uncommitted; end it so that the detach is clean.
        try {
            m_transaction.Rollback();
        } catch (...) {
            // The work is already committed, so a failed rollback loses nothing and must not stop
            // the detach.
            m_transaction.Reset();
        }
    }
    m_database.Close();
}

void TDM::WithdrawDroppableHandle()
{
    DroppableAttachments::Withdraw(*m_database.Handle());
}

void TDM::DropAttachment()
{
    DroppableAttachments::DropAll();
}

bool TDM::Connected() const
{
    return m_database.Connected();
}

void TDM::SetConnectedLocation(const std::string& host, const std::string& folder)
{
    m_connectedHost = host;
    m_connectedFolder = folder;
}

// Requires a module to be set; code that may run without one asks HasDM first, as
// QueryConnectionWire does.
TDM& DM()
{
    KREDORA_ASSERT(g_dataModule != nullptr, "Assertion failure");
    return *g_dataModule;
}

void SetDM(TDM* dataModule)
{
    g_dataModule = dataModule;
}

bool HasDM()
{
    return g_dataModule != nullptr;
}
