/*
 * Works out where the file of each registry root lies, from a folder chosen for the whole process
 * or a default one.
 */
#include "RegistryFolder.h"

#include <QStandardPaths>

namespace {

std::string& ChosenFolder()
{
    // A function-local static is built on first use, so it is ready even for calls made during
    // static initialization.
    static std::string folder;
    return folder;
}

}  // namespace

void SetRegistryFolder(const std::string& folder)
{
    ChosenFolder() = folder;
}

std::string RegistryFolder()
{
    if (!ChosenFolder().empty())
        return ChosenFolder();
    // $XDG_CONFIG_HOME, or ~/.config when it is not set.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.toStdString() + "/Orvanta/registry";
}

std::string RegistryRootFileName(TRootKey root)
{
    return RegistryRootFileIn(RegistryFolder(), root);
}

std::string RegistryRootFileIn(const std::string& folder, TRootKey root)
{
    return folder + "/" + RootKeyName(root) + ".reg";
}
