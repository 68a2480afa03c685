#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FbTransaction;

// One attachment to a Firebird database through the client library's C interface.
// Attaches with user_name, password and lc_ctype (WIN1251 by default), SQL dialect 3.
class FbDatabase {
public:
    FbDatabase();
    ~FbDatabase();
    FbDatabase(const FbDatabase&) = delete;
    FbDatabase& operator=(const FbDatabase&) = delete;

    // "host:path" as the client library takes it (for example "127.0.0.1:/data/Medikon2.gdb").
    void SetDatabaseName(const std::string& name);
    const std::string& DatabaseName() const;
    void SetCredentials(const std::string& userName, const std::string& password);
    void SetCharacterSet(const std::string& lcCtype);
    // Seconds the client waits for the server when attaching (0 = the library's default).
    void SetConnectTimeout(int seconds);
    int ConnectTimeout() const { return m_connectTimeout; }
    // Asks the server to compress the wire (Firebird's per-attachment WireCompression). A server
    // that cannot compress still attaches, uncompressed.
    void SetWireCompression(bool compress);

    // Everything Open needs, taken from another attachment's settings (a second attachment to
    // the same database as the same user).
    void SetUpLike(const FbDatabase& other);

    // The longest user name a server takes, in bytes as sent (the program sends UTF-8): a longer
    // one ends a Firebird 3 server, so Open refuses it with EConnectParameterTooLong unsent.
    static constexpr size_t MaxUserNameBytes = 31;
    // Whether the name, as the client library sends it (converted from the locale's character
    // set to UTF-8), is short enough for the server.
    static bool UserNameFitsTheServer(const std::string& userName);

    void Open();   // throws EDatabaseError with the server's text
    // How long the last Open waited for the server (login included).
    double OpenSeconds() const { return m_openSeconds; }
    // Never throws. Ends the transactions still active on the attachment (commit, or rollback
    // when the commit fails), then detaches (or drops a broken attachment).
    void Close();
    bool Connected() const;

    // The isc_db_handle of the attachment (for FbTransaction and FbQuery).
    uint32_t* Handle();

    // Transactions over this attachment sign in and out here, so that Close can end them.
    void AddTransaction(FbTransaction* transaction);
    void RemoveTransaction(FbTransaction* transaction);

private:
    std::vector<FbTransaction*> m_transactions;
    std::string m_name;
    std::string m_user;
    std::string m_password;
    std::string m_charset = "WIN1251";
    int m_connectTimeout = 0;
    double m_openSeconds = 0;
    bool m_wireCompression = false;
    uint32_t m_handle = 0;
};
