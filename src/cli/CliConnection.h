#pragma once

#include "CliOptions.h"

class TDM;

// The user name and password of ISC_USER and ISC_PASSWORD (each when set and not empty) take
// the place of the stored ones, as Firebird's own tools take them.
void TakeCredentialsFromEnvironment(TDM& dataModule);

// Connects for one run. Without --host and --database-folder exactly as the window program
// starts; with both, to that location alone without reading the store; with one of them, the
// other part comes from the pharmacy system's key, then from the tool's key.
bool ConnectForRun(TDM& dataModule, const TCliOptions& options);
