/*
 * Redirects the process-wide registry folder to a fresh temporary directory for the life of one
 * object, so a test can plant, read back or probe a root's file there. The static members take no
 * object: they ask for the file name of whichever folder is set at that moment.
 */
#pragma once

#include "platform/RegistryFolder.h"

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// A registry folder of its own for one test; the process returns to the default folder after.
class TemporaryRegistry {
public:
    TemporaryRegistry() : m_folder(m_dir.path().toStdString() + "/registry") { SetRegistryFolder(m_folder); }
    ~TemporaryRegistry() { SetRegistryFolder(""); }

    const std::string& Folder() const { return m_folder; }
    std::string Base() const { return m_dir.path().toStdString(); }
    static std::string FileOf(TRootKey root) { return RegistryRootFileName(root); }

    // The result of mkdir is ignored because a second write finds the folder already there.
    // Opening the file truncates it, so the text replaces the whole root.
    void WriteRoot(TRootKey root, const std::string& text) const
    {
        ::mkdir(m_folder.c_str(), 0700);
        std::ofstream(FileOf(root), std::ios::binary) << text;
    }

    static std::string ReadRoot(TRootKey root)
    {
        // A missing file gives an empty string, not an error.
        std::ifstream file(FileOf(root), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }

    static bool RootExists(TRootKey root)
    {
        struct stat info {};
        return ::stat(FileOf(root).c_str(), &info) == 0;
    }

private:
    // Must stay declared before m_folder, which is initialised from its path.
    QTemporaryDir m_dir;
    std::string m_folder;
};
