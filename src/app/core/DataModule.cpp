/*
 * Opens and closes a database attachment with its transaction, and keeps the pointer through which
 * other code reaches the data module. ConnectFromRegistry tries two registry keys in turn: each
 * attempt reads a host and a folder, and ConnectDatabase then opens the attachment and starts the
 * transaction. While the attachment is open its handle is also published in an atomic, so that
 * another thread can drop it under a running fetch. Both places that close the database withdraw
 * that handle first.
 */
#include "DataModule.h"

#include "AppMisc.h"
#include "platform/Exception.h"
#include "platform/RegIniFile.h"
#include "settings/DatabaseCredentials.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

namespace {

// Not owned: whoever sets it through SetDM has to clear it before the object is destroyed.
TDM* g_dataModule = nullptr;
// The attachment that DropAttachment drops, from any thread; 0 while none is open.
std::atomic<uint32_t> g_droppableHandle{0};

const char* const kMedikonKey = "Software\\Orvanta\\Medikon2";
const char* const kToolOptionsKey = "Software\\Orvanta\\ExportKredora\\Options";
const int kConnectTimeoutSeconds = 10;

// An empty host counts as this computer, so a key without a host name leads to the local server.
bool IsThisComputer(const std::string& host)
{
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return host.empty() || lower == "localhost" || host == "127.0.0.1";
}

} // namespace

const char* const TDM::DatabaseFileName = "Medikon2.gdb";

TDM::TDM() : m_transaction(m_database) {}

TDM::~TDM()
{
    try {
        CloseDatabase();
    } catch (...) {
        // the program is ending; nothing left to tell the user
    }
}

std::string TDM::DatabaseNameFor(const std::string& host, const std::string& folder)
{
    const std::string path = AddPathDelimiter(folder) + DatabaseFileName;
    const std::string trimmedHost = TrimText(host);
    if (IsThisComputer(trimmedHost))
        return "127.0.0.1:" + path;
    return trimmedHost + ":" + path;
}

// Ends what an earlier call left open, then connects anew. An exception from any step is swallowed
// and comes back as false, after the transaction, the published handle and the database are put
// back for another try.
bool TDM::ConnectDatabase(const std::string& host, const std::string& folder)
{
    try {
        if (m_transaction.InTransaction()) {
            try {
                m_transaction.Rollback();
            } catch (...) {
                m_transaction.Reset();
            }
        }
        WithdrawDroppableHandle();
        m_database.Close();
        TDatabaseCredentials credentials;
        // With both overrides set the stored credentials are not read at all, so a failure to read
        // them cannot spoil the connection. With one set, only the other value comes from the
        // store.
        if (!m_userNameOverride || !m_passwordOverride)
            credentials = ReadDatabaseCredentials();
        credentials.UserName = m_userNameOverride.value_or(credentials.UserName);
        credentials.Password = m_passwordOverride.value_or(credentials.Password);
        m_database.SetDatabaseName(DatabaseNameFor(host, folder));
        m_database.SetCredentials(credentials.UserName, credentials.Password);
        m_database.SetCharacterSet("WIN1251");
        m_database.SetConnectTimeout(kConnectTimeoutSeconds);
        m_database.Open();
        // Published only after Open has succeeded; if StartTransaction then throws, the handler
        // below withdraws it again.
        g_droppableHandle = *m_database.Handle();
        m_transaction.StartTransaction();
        return true;
    } catch (...) {
        m_transaction.Reset();
        WithdrawDroppableHandle();
        m_database.Close();
        return false;
    }
}

void TDM::OverrideCredentials(std::optional<std::string> userName, std::optional<std::string> password)
{
    m_userNameOverride = std::move(userName);
    m_passwordOverride = std::move(password);
}

bool TDM::ConnectFromKey(const std::string& keyPath, const std::string& subSection, bool readOnly)
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, keyPath, false,
                               readOnly ? TRegAccess::ReadOnly : TRegAccess::ReadWrite);
    if (!registry.HasCurrentKey())
        return false;
    const std::string host = registry.ReadString(subSection, "DatabaseHostName", "");
    const std::string folder = registry.ReadString(subSection, "DatabaseFolder", "");
    if (!ConnectDatabase(host, folder))
        return false;
    // Reached only after a successful connection, so a failed attempt leaves the remembered
    // location as it was.
    SetConnectedLocation(host, folder);
    return true;
}

bool TDM::TryConnectFromKey(const std::string& keyPath, const std::string& subSection, bool readOnly)
{
    try {
        return ConnectFromKey(keyPath, subSection, readOnly);
    } catch (const std::exception& error) {
        // The first error is kept: when both keys fail with an exception, the text is that of the
        // first key. A plain failure to connect leaves no text, since ConnectDatabase returns
        // false for it.
        if (m_connectError.empty())
            m_connectError = error.what();
        return false;
    }
}

bool TDM::ConnectFromRegistry()
{
    m_connectError.clear();
    if (TryConnectFromKey(kMedikonKey, "Options", true) || TryConnectFromKey(kToolOptionsKey, "", false)) {
        m_connectError.clear();
        return true;
    }
    return false;
}

void TDM::CloseDatabase()
{
    WithdrawDroppableHandle();
    if (m_transaction.InTransaction()) {
        m_transaction.CommitRetaining();
        // The retained context holds nothing uncommitted; end it so that the detach is clean.
        try {
            m_transaction.Rollback();
        } catch (...) {
            m_transaction.Reset();
        }
    }
    m_database.Close();
}

// Has to run before the database is closed, because it compares with the handle the database still
// holds. The exchange writes 0 only if the atomic still has that same handle, so one published by
// another data module stays.
void TDM::WithdrawDroppableHandle()
{
    uint32_t handle = *m_database.Handle();
    if (handle != 0)
        g_droppableHandle.compare_exchange_strong(handle, 0);
}

void TDM::DropAttachment()
{
    isc_db_handle handle = g_droppableHandle.load();
    if (handle == 0)
        return;
    ISC_STATUS_ARRAY status;
    // Dropping the attachment ends a running fetch at once; a cancel request would wait for
    // the server to reach a point where it looks for one, which in a stored procedure's sort
    // can take seconds. A handle closed meanwhile is refused with an error, which changes nothing.
    fb_cancel_operation(status, &handle, fb_cancel_abort);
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
