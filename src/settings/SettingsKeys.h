#pragma once

// Registry keys of the program, below HKEY_LOCAL_MACHINE.
inline constexpr const char* ExportKredoraOptionsKey = "Software\\Orvanta\\ExportKredora\\Options";
// The pharmacy system's own key (read only); its location values lie in the subkey "Options".
inline constexpr const char* Medikon2Key = "Software\\Orvanta\\Medikon2";
inline constexpr const char* Medikon2OptionsSection = "Options";
