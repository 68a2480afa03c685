#pragma once

class TSettings;

// The settings holder of the running program, for the code that reads settings at the moment
// it needs them (the line builders). Set by its owner; asking before it is set is an
// assertion failure.
TSettings& AppSettings();
void SetAppSettings(TSettings* settings);
bool HasAppSettings();
