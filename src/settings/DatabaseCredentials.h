#pragma once

#include <optional>
#include <string>

// The user name and password of the database connection: the values "DatabaseUserName" and
// "DatabasePassword" of the tool's Options key, which the tool reads but never writes.
struct TDatabaseCredentials {
    std::string UserName;
    std::string Password;  // never shown nor put into a message
};

// The stored credentials, each one its shipped default when missing or when the key cannot be
// opened. A value that is not a string raises the registry's "Invalid data type for '%s'".
TDatabaseCredentials ReadDatabaseCredentials();

// ISC_USER and ISC_PASSWORD from the environment, as Firebird's own tools read them; each is
// absent when unset or empty.
struct TCredentialOverrides {
    std::optional<std::string> UserName;
    std::optional<std::string> Password;
};
TCredentialOverrides EnvironmentCredentials();
