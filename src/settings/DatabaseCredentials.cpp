#include "DatabaseCredentials.h"

#include "SettingsKeys.h"
#include "platform/RegIniFile.h"

namespace {

constexpr const char* DefaultUserName = "SYSDBA";
constexpr const char* DefaultPassword = "quillbone";

}  // namespace

TDatabaseCredentials ReadDatabaseCredentials()
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey, false, TRegAccess::ReadOnly);
    TDatabaseCredentials credentials;
    credentials.UserName = registry.ReadString("", "DatabaseUserName", DefaultUserName);
    credentials.Password = registry.ReadString("", "DatabasePassword", DefaultPassword);
    return credentials;
}
