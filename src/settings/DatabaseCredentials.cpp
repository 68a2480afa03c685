/*
 * Gathers credentials from two independent sources, the registry and the environment. Neither
 * function consults the other, so the caller decides which source wins.
 */
#include "DatabaseCredentials.h"

#include "SettingsKeys.h"
#include "platform/RegIniFile.h"

#include <cstdlib>

namespace {

constexpr const char* DefaultUserName = "SYSDBA";
constexpr const char* DefaultPassword = "quillbone";

std::optional<std::string> EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate the pointer from
    // getenv.
    return std::string(value);
}

}  // namespace

TDatabaseCredentials ReadDatabaseCredentials()
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey, false, TRegAccess::ReadOnly);
    TDatabaseCredentials credentials;
    credentials.UserName = registry.ReadString("", "DatabaseUserName", DefaultUserName);
    credentials.Password = registry.ReadString("", "DatabasePassword", DefaultPassword);
    return credentials;
}

TCredentialOverrides EnvironmentCredentials()
{
    return TCredentialOverrides{EnvironmentValue("ISC_USER"), EnvironmentValue("ISC_PASSWORD")};
}
