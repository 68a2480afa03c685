/*
 * Checks, from the options and the pharmacy list, that the places a chain would write to can be
 * used and do not collide. RefuseUnsafeChainPlaces runs the checks on the chain's report first, if
 * one was asked for, then those on the pharmacies' folders. The first problem ends everything with
 * an std::invalid_argument whose message names the option or the list line. The checks inspect the
 * file system without creating anything, so paths that do not exist yet are mostly accepted.
 */
#include "ChainPlaces.h"

#include "ChainLock.h"
#include "ChainPharmacy.h"
#include "platform/DatabaseLocation.h"
#include "platform/RegistryFolder.h"
#include "platform/SameFile.h"
#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void Refuse(const std::string& message)
{
    throw std::invalid_argument(message);
}

std::string Quoted(const std::string& path)
{
    return "'" + PrintableText(path) + "'";
}

void RefuseLink(const std::string& what, const std::string& path, const TChainPharmacy& pharmacy,
                const std::string& outputFolder)
{
    struct stat info{};
    // lstat looks at the link itself, not at its target. A path that does not exist passes, since
    // the folder or file may be created later.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        Refuse("line " + std::to_string(pharmacy.Line) + ": the " + what + " " + Quoted(path) + " of '" + pharmacy.Name +
               "' is a symbolic link; the chain writes only beneath " + Quoted(outputFolder) +
               " and follows no link out of it");
}

void RefuseUnsafePharmacyFolders(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies)
{
    // Folders are told apart by device and inode, not by spelling, so 'North' and 'north' on a
    // file system that ignores case are found to be one folder.
    std::map<std::pair<dev_t, ino_t>, const TChainPharmacy*> folderOf;
    for (const TChainPharmacy& pharmacy : pharmacies) {
        // The period label and stamp are left empty because they matter for the report and log
        // names, which are not used here.
        const TChainPaths paths = ChainPathsFor(options.OutputFolder, pharmacy.Name, "", "");
        RefuseLink("folder", paths.Folder, pharmacy, options.OutputFolder);
        RefuseLink("folder", paths.ReportsFolder, pharmacy, options.OutputFolder);
        RefuseLink("import file", paths.DeliveriesFile, pharmacy, options.OutputFolder);
        RefuseLink("import file", paths.SalesFile, pharmacy, options.OutputFolder);
        struct stat info{};
        // A folder that does not exist yet has no inode to compare, so it is passed over.
        if (::lstat(paths.Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        // emplace keeps the entry already there, so the message can name the pharmacy that came
        // first in the list and its line.
        const auto [known, added] = folderOf.emplace(std::pair(info.st_dev, info.st_ino), &pharmacy);
        if (!added)
            Refuse("line " + std::to_string(pharmacy.Line) + ": the folder " + Quoted(paths.Folder) + " of '" +
                   pharmacy.Name + "' is the folder of '" + known->second->Name + "' (line " +
                   std::to_string(known->second->Line) + "); each pharmacy needs a folder of its own");
    }
}

std::filesystem::path Resolved(const std::string& path)
{
    std::error_code error;
    // Made absolute first so that the result does not depend on how the path was given.
    // weakly_canonical then resolves links in the part that exists and keeps the rest as text:
    // with only /data present, /data/new/r.json stays as it is. If either step fails, the path is
    // just tidied lexically.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return std::filesystem::path(path).lexically_normal();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

// The report is written beside its place and renamed over it: a folder, a device or a pipe
// (--report /dev/stdout, a link to one) would be replaced by a file, or the report lost.
void RefuseReportThatIsNoFile(const std::string& report)
{
    struct stat info{};
    // Accepts a missing path, a regular file, or a link that leads to a regular file. The inner
    // stat overwrites info with the target's data, so the last S_ISREG judges the target; a
    // dangling link fails that stat and is refused.
    if (::lstat(report.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !(S_ISLNK(info.st_mode) && ::stat(report.c_str(), &info) == 0 && S_ISREG(info.st_mode)))
        Refuse("--report: " + Quoted(report) + " is not a file (the report takes its place)");
}

// Found out now, not after every pharmacy has run.
void RefuseReportFolderThatCannotTakeIt(const std::string& report)
{
    // Links are resolved before the parent is taken, so for a report that is a link to
    // /data/r.json the folder examined is /data.
    const std::filesystem::path folder = Resolved(report).parent_path();
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0)
        Refuse("--report: the folder " + Quoted(folder.string()) + " of the report cannot be used: " +
               std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        Refuse("--report: " + Quoted(folder.string()) + " is not a folder; the report cannot be written there");
    // Creating a file in a folder and renaming it there takes both write and search permission on
    // that folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        Refuse("--report: the report cannot be written into the folder " + Quoted(folder.string()) + ": " +
               std::strerror(errno));
}

void RefuseReportOverOwnFiles(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies)
{
    // Requires ReportFile to be set, which the caller has checked.
    const std::string& report = *options.ReportFile;
    const std::string ownFile = "is a file of the chain itself";
    // Each entry pairs a path with the words that follow the report's name in the message. The
    // order matters: the first match decides which reason the user sees.
    std::vector<std::pair<std::string, std::string>> taken = {
        {options.ListFile, ownFile},
        {TChainLock::LockFileOf(options.OutputFolder), ownFile},
        {options.OutputFolder, "is the output folder of the chain"}};
    for (const TChainPharmacy& pharmacy : pharmacies) {
        const TChainPaths paths = ChainPathsFor(options.OutputFolder, pharmacy.Name, "", "");
        const std::string of = " of '" + pharmacy.Name + "' (line " + std::to_string(pharmacy.Line) + ")";
        taken.insert(taken.end(), {{paths.Folder, "is the folder" + of},
                                   {paths.ReportsFolder, "is the reports folder" + of},
                                   {paths.DeliveriesFile, ownFile},
                                   {paths.SalesFile, ownFile}});
        // The server may be this computer under any name: a file of the folder is never replaced.
        taken.push_back({DatabaseFileOfLocation(DatabaseLocation(pharmacy.Host, pharmacy.DatabaseFolder)),
                         "is the database file" + of});
    }
    // A folder given in the export options goes before the default one, so that the settings files
    // compared are those of the chosen folder.
    const std::string registryFolder = options.Export.RegistryFolder.value_or(RegistryFolder());
    for (const TRootKey root : {TRootKey::HKEY_LOCAL_MACHINE, TRootKey::HKEY_CURRENT_USER}) {
        const std::string settingsFile = RegistryRootFileIn(registryFolder, root);
        taken.push_back({settingsFile, "is the settings file " + Quoted(settingsFile)});
    }
    for (const auto& [path, what] : taken)
        if (IsSameFile(report, path))
            Refuse("--report: " + Quoted(report) + " " + what);
    // The pharmacies' reports get names there that are free when their runs start; the chain's
    // report, written last, would take the place of one of them.
    const std::string folder = Resolved(report).parent_path().string();
    // Compares folders rather than files, because the names of the runs' reports are not known at
    // this point.
    for (const TChainPharmacy& pharmacy : pharmacies)
        if (IsSameFile(folder, ChainPathsFor(options.OutputFolder, pharmacy.Name, "", "").ReportsFolder))
            Refuse("--report: " + Quoted(report) + " is in the reports folder of '" + pharmacy.Name +
                   "', where the chain names the reports of its runs");
}

} // namespace

void RefuseUnsafeChainPlaces(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies)
{
    // The three checks ask different things: what the report path is now, whether it is already
    // taken by something the chain uses, and whether its folder can receive a file. Without a
    // report option none of them applies.
    if (options.ReportFile) {
        RefuseReportThatIsNoFile(*options.ReportFile);
        RefuseReportOverOwnFiles(options, pharmacies);
        RefuseReportFolderThatCannotTakeIt(*options.ReportFile);
    }
    // Runs with or without a chain report, as every chain writes into the pharmacies' folders.
    RefuseUnsafePharmacyFolders(options, pharmacies);
}
