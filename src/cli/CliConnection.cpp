#include "CliConnection.h"

#include "database/DataModule.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryRootFile.h"
#include "settings/DatabaseCredentials.h"
#include "settings/SettingsKeys.h"

#include <cstdlib>
#include <exception>
#include <optional>

namespace {

bool ConnectTo(TDM& dataModule, const std::string& host, const std::string& folder)
{
    if (!dataModule.ConnectDatabase(host, folder))
        return false;
    dataModule.SetConnectedLocation(host, folder);
    return true;
}

// A value of the key that cannot be read (stored with another type) raises its error.
bool ConnectWithStoredPart(TDM& dataModule, const TCliOptions& options, const char* key, const char* section)
{
    std::string host;
    std::string folder;
    {
        const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, key, false, TRegAccess::ReadOnly);
        if (!registry.HasCurrentKey())
            return false;
        host = options.Host ? *options.Host : registry.ReadString(section, "DatabaseHostName", "");
        folder = options.DatabaseFolder ? *options.DatabaseFolder : registry.ReadString(section, "DatabaseFolder", "");
    }
    return ConnectTo(dataModule, host, folder);
}

} // namespace

void TakeCredentialsFromEnvironment(TDM& dataModule)
{
    const TCredentialOverrides environment = EnvironmentCredentials();
    dataModule.OverrideCredentials(environment.UserName, environment.Password);
}

bool ConnectForRun(TDM& dataModule, const TCliOptions& options)
{
    // The run reads its settings from the store whatever location it is given.
    if (const std::optional<std::string> problem = RegistryRootProblem(TRootKey::HKEY_LOCAL_MACHINE)) {
        dataModule.SetConnectError(*problem);
        return false;
    }
    dataModule.OverrideWireCompression(options.WireCompression);
    if (!options.Host && !options.DatabaseFolder)
        return dataModule.ConnectFromRegistry();
    if (options.Host && options.DatabaseFolder)
        return ConnectTo(dataModule, *options.Host, *options.DatabaseFolder);
    // As at start-up, a value that cannot be read ends the connection with its error.
    try {
        return ConnectWithStoredPart(dataModule, options, Medikon2Key, Medikon2OptionsSection) ||
               ConnectWithStoredPart(dataModule, options, ExportKredoraOptionsKey, "");
    } catch (const std::exception& error) {
        dataModule.SetConnectError(error.what());
        return false;
    }
}
