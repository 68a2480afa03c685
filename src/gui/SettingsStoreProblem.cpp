/*
 * Words the registry store's faults in Bulgarian and asks whether the machine settings can be read
 * or written. The read check gets the fault of the HKEY_LOCAL_MACHINE root file and passes it to
 * SettingsStoreFaultText, which hands it on to the syntax or the system wording. The write check
 * begins with the read check, then probes the file system. Nothing is kept here between calls.
 */
#include "SettingsStoreProblem.h"

#include "platform/RegistryFolder.h"
#include "platform/RegistryRootFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

const char* SettingsSyntaxFaultText(TRegistrySyntaxFault fault)
{
    switch (fault) {
    case TRegistrySyntaxFault::NotAStatement:
        return "редът не е ключ, стойност или коментар";
    case TRegistrySyntaxFault::WrongFirstLine:
        return "първият ред не е \"Windows Registry Editor Version 5.00\"";
    case TRegistrySyntaxFault::KeyWithoutClosingBracket:
        return "ключ без затваряща \"]\"";
    case TRegistrySyntaxFault::KeyOfAnotherRoot:
        return "ключ от друг клон на регистъра";
    case TRegistrySyntaxFault::InvalidKeyPath:
        return "неправилен път на ключ";
    case TRegistrySyntaxFault::ValueBeforeAnyKey:
        return "стойност преди първия ключ";
    case TRegistrySyntaxFault::NameWithoutEquals:
        return "име на стойност без \"=\"";
    case TRegistrySyntaxFault::TextAfterClosingQuote:
        return "текст след затварящите кавички";
    case TRegistrySyntaxFault::ValueTypeWithoutClose:
        return "тип на стойност без \"):\"";
    case TRegistrySyntaxFault::UnknownValueForm:
        return "стойност с непознат запис (текст в кавички, dword:, hex: или hex(n):)";
    case TRegistrySyntaxFault::NameNotQuoted:
        return "име на стойност, което не е в кавички";
    case TRegistrySyntaxFault::QuoteWithoutClose:
        return "текст без затварящите кавички";
    case TRegistrySyntaxFault::BytesPastEndOfFile:
        return "списък от байтове, продължен след края на файла";
    case TRegistrySyntaxFault::HexNumberOfWrongLength:
        return "шестнадесетично число с грешна дължина";
    case TRegistrySyntaxFault::NotAHexNumber:
        return "не е шестнадесетично число";
    case TRegistrySyntaxFault::Utf16BigEndian:
        return "текст в UTF-16 big-endian; настройките се четат в UTF-8 или UTF-16LE (както ги записва "
               "редакторът на регистъра)";
    case TRegistrySyntaxFault::MalformedUtf16:
        return "неправилен текст в UTF-16 (нечетен брой байтове или несдвоен сурогат)";
    }
    // Reached only by a value outside the cases above, so the caller gets a text and not a null
    // pointer.
    return "редът не е ключ, стойност или коментар";
}

std::string SettingsSystemErrorText(int systemError)
{
    switch (systemError) {
    case EACCES:
    case EPERM:
        return "нямате право да го четете";
    case EISDIR:
        return "това е папка";
    case EFBIG:
        return "файлът е твърде голям";
    case EINVAL:
        return "не е обикновен файл";
    case EIO:
        return "грешка при четене от диска";
    case ELOOP:
        return "твърде много последователни връзки към други файлове";
    case ENAMETOOLONG:
        return "пътят е твърде дълъг";
    case ENOMEM:
        return "няма достатъчно памет";
    case EMFILE:
    case ENFILE:
        return "отворени са твърде много файлове";
    default:
        // The number stays in the text because strerror's words depend on the locale: in the C
        // locale on Linux, ENOSPC gives "системна грешка 28 (No space left on device)".
        return "системна грешка " + std::to_string(systemError) + " (" + std::strerror(systemError) + ")";
    }
}

std::string SettingsStoreFaultText(const TRegistryRootFault& fault)
{
    const std::string text = "Файлът с настройките " + fault.File + " не може да бъде прочетен: ";
    if (fault.Syntax)
        return text + "ред " + std::to_string(fault.Syntax->Line) + ": " + SettingsSyntaxFaultText(fault.Syntax->Fault);
    return text + SettingsSystemErrorText(fault.SystemError);
}

std::optional<std::string> SettingsStoreReadProblem()
{
    const std::optional<TRegistryRootFault> fault = RegistryRootFaultOf(TRootKey::HKEY_LOCAL_MACHINE);
    if (!fault)
        return std::nullopt;
    return SettingsStoreFaultText(*fault);
}

std::optional<std::string> SettingsStoreWriteProblem()
{
    // A file that cannot be read is reported as such, so the probe below deals only with a
    // readable or a missing file.
    if (std::optional<std::string> problem = SettingsStoreReadProblem())
        return problem;
    // The file, or the nearest folder that exists on the way to it, must take a write; asked
    // without writing, so that a window closed later by "Не" leaves the store as it was.
    std::error_code error;
    std::filesystem::path place = RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE);
    // Climbs to the nearest existing ancestor: for /home/u/a/b/file with only /home/u present,
    // place ends as /home/u. The root is its own parent, which stops the climb. With the
    // error_code overload a failed query counts as "not there" and does not throw.
    while (!place.empty() && !std::filesystem::exists(place, error) && place != place.parent_path())
        place = place.parent_path();
    // True when the climb did not move, so the file itself is tested for writing; otherwise its
    // ancestor must be a folder that can take new entries.
    const bool isFile = place == std::filesystem::path(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE));
    if (!isFile && !std::filesystem::is_directory(place, error))
        return "Мястото на настройките " + place.string() + " не е папка";
    // access asks with the process's real user ID and changes nothing on disk. It also refuses on
    // a read-only file system.
    if (place.empty() || ::access(place.c_str(), W_OK) != 0)
        return "Файлът с настройките " + RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE) + " не може да бъде записан";
    return std::nullopt;
}
