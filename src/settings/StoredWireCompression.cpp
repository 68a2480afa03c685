/*
 * Reads the stored mode and hands it to ParseWireCompression; the fallback "auto" takes the same
 * path.
 */
#include "StoredWireCompression.h"

#include "SettingsKeys.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryException.h"

TWireCompression ReadStoredWireCompression()
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey, false, TRegAccess::ReadOnly);
    const std::string text = registry.ReadString("", "WireCompression", "auto");
    if (const auto mode = ParseWireCompression(text))
        return *mode;
    // Blanks are not trimmed, so " on" is refused here, as is an empty text.
    throw ERegistryException("Invalid value '" + text + "' for 'WireCompression' (auto, on or off)");
}
