#pragma once

#include "settings/DatabaseCredentials.h"

#include <optional>
#include <string>

// The database user and password the user asked the window program to remember: in the
// desktop's secret store (Secret Service or KWallet, through QtKeychain) where one runs, else
// in the registry store's file (the values DatabaseUserName and DatabasePassword, a file only
// its owner can read).
enum class TCredentialPlace { SecretStore, RegistryStore };

// Where the remembered credentials went; the error when neither place took them.
struct TRememberOutcome {
    std::optional<TCredentialPlace> Place;
    std::string Error;
};

// The credentials the secret store holds for the program, if a store runs and holds them.
std::optional<TDatabaseCredentials> ReadCredentialsFromSecretStore();
TRememberOutcome RememberCredentials(const TDatabaseCredentials& credentials);

// Whether a desktop session bus is there to ask for a secret store (without one, no bus is
// started just to find out).
bool SessionBusNamed();
