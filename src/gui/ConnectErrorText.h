#pragma once

#include "database/DataModule.h"

#include <string>

// The window program's message for a failed connect: the fixed first line, then where it was
// tried and the server's or the system's reason, each on a line of its own (carriage returns,
// as the message boxes break lines).
std::string ConnectErrorText(const TDM::TConnectFailure& failure);

// Whether the server refused the user name or the password.
bool IsLoginRefused(const TDM::TConnectFailure& failure);
