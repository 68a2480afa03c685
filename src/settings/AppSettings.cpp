/*
 * Keeps a plain pointer that it never deletes; the owner must keep the object alive while set, and
 * nullptr unsets it.
 */
#include "AppSettings.h"

#include "platform/Exception.h"

namespace {

TSettings* CurrentSettings = nullptr;

}  // namespace

TSettings& AppSettings()
{
    KREDORA_ASSERT(CurrentSettings != nullptr, "The settings holder is not set");
    return *CurrentSettings;
}

void SetAppSettings(TSettings* settings)
{
    CurrentSettings = settings;
}

bool HasAppSettings()
{
    return CurrentSettings != nullptr;
}
