/*
 * Checks the two export file names against each other and against the files the export must not
 * overwrite, and words the first refusal found. ProtectedFiles lists those files with the text to
 * show for each, FindOutputRefusal does the comparing, and its answer refers to the entries by
 * index. The lists built here must therefore stay unchanged until the message is put together.
 */
#include "ExportFilePlaces.h"

#include "AppConst.h"
#include "platform/DatabaseLocation.h"
#include "platform/OutputPlace.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"

#include <vector>

namespace {

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::vector<TProtectedFile> ProtectedFiles(const std::string& databaseName)
{
    std::vector<TProtectedFile> files;
    // Without a database name this entry is missing and the settings files move up, so an entry's
    // position has no fixed meaning.
    if (!databaseName.empty())
        files.push_back({DatabaseFileOfLocation(databaseName), AppConst::DatabaseFileRefusal});
    for (const TRootKey root : {TRootKey::HKEY_LOCAL_MACHINE, TRootKey::HKEY_CURRENT_USER}) {
        const std::string file = RegistryRootFileName(root);
        // The file name goes into the text here, because the message code appends nothing to a
        // protected file's text.
        files.push_back({file, AppConst::SettingsFileRefusal + Quoted(file) + "!"});
    }
    return files;
}

} // namespace

std::optional<std::string> RefuseExportFilePlaces(const std::string& deliveriesFileName,
                                                  const std::string& salesFileName,
                                                  const std::string& databaseName)
{
    const std::vector<TOutputPlace> outputs = {
        {AppConst::DeliveriesFileSubject, deliveriesFileName, AppConst::DeliveriesFileAsOther},
        {AppConst::SalesFileSubject, salesFileName, AppConst::SalesFileAsOther},
    };
    const std::vector<TProtectedFile> protectedFiles = ProtectedFiles(databaseName);
    const std::optional<TOutputRefusal> refusal = FindOutputRefusal(outputs, protectedFiles);
    if (!refusal)
        return std::nullopt;
    const TOutputPlace& output = outputs[refusal->Output];
    std::string reason;
    // The optional indexes are tested for presence, not value, so index 0 counts as a hit.
    if (refusal->Folder)
        reason = AppConst::FolderRefusal;
    else if (refusal->Protected)
        reason = protectedFiles[*refusal->Protected].AsOther;
    else if (refusal->OtherOutput)
        reason = outputs[*refusal->OtherOutput].AsOther + Quoted(outputs[*refusal->OtherOutput].Path) + "!";
    return output.Option + " " + Quoted(output.Path) + " " + reason + "\r" + AppConst::NothingWrittenChooseAnother;
}
