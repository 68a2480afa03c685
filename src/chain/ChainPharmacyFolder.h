#pragma once

#include "platform/FolderBeneath.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One pharmacy's folder DIR/NAME as the chain holds it while the pharmacy's run lasts: opened
// beneath DIR, with its reports folder, following no symbolic link, and locked (flock) so that
// a second chain that reaches the same folder another way (a mount) keeps out of it. Every file
// operation of the chain in the folder goes through its descriptor.
class TPharmacyFolder {
public:
    // DIR as named (created when missing), DIR/NAME and DIR/NAME/reports beneath it (created
    // when missing). Null with `error` set when a folder cannot be made or opened, is a link,
    // or another chain holds it.
    static std::unique_ptr<TPharmacyFolder> Open(const std::string& outputFolder, const std::string& name,
                                                 std::string& error);

    // A name of this run alone for the new file that will take the place of `finalName`,
    // ".<finalName>.<random>.new", free in the folder; the run writes it. Its path.
    std::string NameNewFile(const std::string& finalName);

    // Puts the new files in place of their final names, through the one writer (OutputFile.h):
    // each new file must have been written by the run, and each final name must be a file or
    // missing (not a folder, a link or a device); both final names are held against another
    // export until both are replaced, each whole on disk before its rename, keeping the mode
    // of the file it replaces, and the folder is flushed after. The lines of each new file, in
    // the order given, or nothing with `error` set (the earlier files as they were).
    std::optional<std::vector<long long>> PutNewFilesInPlace(const std::vector<std::string>& finalNames,
                                                             std::string& error);

    // Removes the new files of this run that were not put in place (never another run's).
    void RemoveNewFiles();

    int Fd() const { return m_folder.Fd(); }
    const std::string& Path() const { return m_path; }

private:
    struct TClaimed {
        std::string FinalName;
        std::string Name;
    };

    TPharmacyFolder(std::string path, TFolderBeneath folder) : m_path(std::move(path)), m_folder(std::move(folder)) {}
    void RemoveLeftOvers() const;
    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

    std::string m_path;
    TFolderBeneath m_folder;
    std::vector<TClaimed> m_claimed;
};
