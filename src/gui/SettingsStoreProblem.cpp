#include "SettingsStoreProblem.h"

#include "platform/RegistryFolder.h"
#include "platform/RegistryRootFile.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// The store names the file and then its fault after this mark ("line 10: ..." or the
// system's reason).
const char* const kFaultMark = "cannot be read: ";

} // namespace

std::optional<std::string> SettingsStoreReadProblem()
{
    const std::optional<std::string> problem = RegistryRootProblem(TRootKey::HKEY_LOCAL_MACHINE);
    if (!problem)
        return std::nullopt;
    std::string text = "Файлът с настройките " + RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE) +
                       " не може да бъде прочетен";
    const std::size_t mark = problem->find(kFaultMark);
    if (mark == std::string::npos)
        return text + ": " + *problem;
    std::string fault = problem->substr(mark + std::char_traits<char>::length(kFaultMark));
    if (fault.starts_with("line "))
        fault.replace(0, 5, "ред ");
    return text + ": " + fault;
}

std::optional<std::string> SettingsStoreWriteProblem()
{
    if (std::optional<std::string> problem = SettingsStoreReadProblem())
        return problem;
    // The file, or the nearest folder that exists on the way to it, must take a write; asked
    // without writing, so that a window closed later by "Не" leaves the store as it was.
    std::error_code error;
    std::filesystem::path place = RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE);
    while (!place.empty() && !std::filesystem::exists(place, error) && place != place.parent_path())
        place = place.parent_path();
    const bool isFile = place == std::filesystem::path(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE));
    if (!isFile && !std::filesystem::is_directory(place, error))
        return "Мястото на настройките " + place.string() + " не е папка";
    if (place.empty() || ::access(place.c_str(), W_OK) != 0)
        return "Файлът с настройките " + RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE) + " не може да бъде записан";
    return std::nullopt;
}
