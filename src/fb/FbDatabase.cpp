#include "FbDatabase.h"

#include "FbStatus.h"
#include "FbTransaction.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <strings.h>

namespace {

// Parameters of the attachment: version byte, then items of tag, length and value.
class DpbBuilder {
public:
    DpbBuilder() { m_bytes.push_back(static_cast<char>(isc_dpb_version1)); }

    void AddString(char tag, const std::string& value, const char* what)
    {
        if (value.size() > 255)
            throw EConnectParameterTooLong(tag == isc_dpb_user_name ? EConnectParameterTooLong::TParameter::UserName
                                               : tag == isc_dpb_password
                                               ? EConnectParameterTooLong::TParameter::Password
                                               : EConnectParameterTooLong::TParameter::Other,
                                           std::string("The connection's ") + what + " is too long");
        m_bytes.push_back(tag);
        m_bytes.push_back(static_cast<char>(value.size()));
        m_bytes += value;
    }

    void AddInteger(char tag, int32_t value)
    {
        m_bytes.push_back(tag);
        m_bytes.push_back(4);
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The name the client library sends: ours, or without one its own default from the environment.
std::string UserNameSent(const std::string& userName)
{
    if (!userName.empty())
        return userName;
    const char* fromEnvironment = std::getenv("ISC_USER");
    return fromEnvironment ? fromEnvironment : "";
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// The client library takes the texts of the attachment's parameters to be in the character set
// of the process's locale and sends them converted to UTF-8: in a Windows-1251 locale each byte
// of a UTF-8 name becomes two or three. Nothing when the text is not valid in that character set
// (the client library then refuses it itself, before sending anything).
std::optional<std::string> AsTheClientSendsIt(const std::string& text)
{
    const char* codeset = nl_langinfo(CODESET);
    if (IsAscii(text) || strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)
        return text;
    const iconv_t conversion = iconv_open("UTF-8", codeset);
    if (conversion == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input = text;
    std::string output(input.size() * 4, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t converted = iconv(conversion, &in, &inLeft, &out, &outLeft);
    iconv_close(conversion);
    if (converted == static_cast<size_t>(-1))
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

// A Firebird 3 server dies of a user name longer than its identifiers (an assertion in its
// login), cutting every other client's connection; such a name is never sent. The length is
// counted in the bytes the server gets.
void RefuseUserNameOverServerLimit(const std::string& userName)
{
    if (!FbDatabase::UserNameFitsTheServer(UserNameSent(userName)))
        throw EConnectParameterTooLong(EConnectParameterTooLong::TParameter::UserName,
                                       "The user name is longer than the server takes (at most " +
                                           std::to_string(FbDatabase::MaxUserNameBytes) +
                                           " bytes in UTF-8); it was not sent");
}

} // namespace

FbDatabase::FbDatabase() = default;

bool FbDatabase::UserNameFitsTheServer(const std::string& userName)
{
    const std::optional<std::string> sent = AsTheClientSendsIt(userName);
    return (sent ? *sent : userName).size() <= MaxUserNameBytes;
}

FbDatabase::~FbDatabase()
{
    Close();
    for (FbTransaction* transaction : m_transactions)
        transaction->ForgetDatabase();
}

void FbDatabase::AddTransaction(FbTransaction* transaction)
{
    m_transactions.push_back(transaction);
}

void FbDatabase::RemoveTransaction(FbTransaction* transaction)
{
    std::erase(m_transactions, transaction);
}

void FbDatabase::SetDatabaseName(const std::string& name)
{
    m_name = name;
}

const std::string& FbDatabase::DatabaseName() const
{
    return m_name;
}

void FbDatabase::SetCredentials(const std::string& userName, const std::string& password)
{
    m_user = userName;
    m_password = password;
}

void FbDatabase::SetCharacterSet(const std::string& lcCtype)
{
    m_charset = lcCtype;
}

void FbDatabase::SetConnectTimeout(int seconds)
{
    m_connectTimeout = seconds;
}

void FbDatabase::SetWireCompression(bool compress)
{
    m_wireCompression = compress;
}

void FbDatabase::SetUpLike(const FbDatabase& other)
{
    m_name = other.m_name;
    m_user = other.m_user;
    m_password = other.m_password;
    m_charset = other.m_charset;
    m_connectTimeout = other.m_connectTimeout;
    m_wireCompression = other.m_wireCompression;
}

void FbDatabase::Open()
{
    if (Connected())
        return;
    RefuseUserNameOverServerLimit(m_user);
    DpbBuilder dpb;
    if (!m_user.empty())
        dpb.AddString(isc_dpb_user_name, m_user, "user name");
    if (!m_password.empty())
        dpb.AddString(isc_dpb_password, m_password, "password");
    if (!m_charset.empty())
        dpb.AddString(isc_dpb_lc_ctype, m_charset, "character set");
    dpb.AddInteger(isc_dpb_sql_dialect, 3);
    if (m_connectTimeout > 0)
        dpb.AddInteger(isc_dpb_connect_timeout, m_connectTimeout);
    // Said either way, so that a client configuration that turns it on cannot overrule "off".
    dpb.AddString(isc_dpb_config, m_wireCompression ? "WireCompression=true" : "WireCompression=false",
                  "configuration");

    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    const auto attaching = std::chrono::steady_clock::now();
    isc_attach_database(status, 0, m_name.c_str(), &handle, static_cast<short>(dpb.Bytes().size()),
                        dpb.Bytes().data());
    m_openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - attaching).count();
    if (StatusFailed(status)) {
        if (handle != 0) {
            ISC_STATUS_ARRAY ignored{};
            isc_detach_database(ignored, &handle);
        }
        ThrowStatus(status);
    }
    m_handle = handle;
}

void FbDatabase::Close()
{
    if (m_handle == 0)
        return;
    for (FbTransaction* transaction : m_transactions)
        transaction->EndBeforeDisconnect();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = m_handle;
    m_handle = 0;
    // A broken attachment cannot detach cleanly; the library drops it either way.
    isc_detach_database(status, &handle);
}

bool FbDatabase::Connected() const
{
    return m_handle != 0;
}

uint32_t* FbDatabase::Handle()
{
    return &m_handle;
}
