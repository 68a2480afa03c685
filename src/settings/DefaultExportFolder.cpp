#include "DefaultExportFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

bool CanWriteFolder(const std::string& folder)
{
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// A folder the system's packages own: an installed program never writes beside itself there,
// even when it runs as root, who could.
bool IsSystemFolder(const std::string& folder)
{
    for (const char* system : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/", "/etc/"})
        if (folder.rfind(system, 0) == 0)
            return true;
    return false;
}

std::string WithTrailingSlash(const QString& folder)
{
    std::string path = QFile::encodeName(folder).toStdString();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

}  // namespace

std::string DefaultExportFolder()
{
    return DefaultExportFolder(ProgramFolder());
}

std::string DefaultExportFolder(const std::string& programFolder)
{
    return CanWriteFolder(programFolder) && !IsSystemFolder(programFolder) ? programFolder : UserDocumentsFolder();
}

std::string UserDocumentsFolder()
{
    // Without a user-dirs entry Qt answers ~/Documents whether it exists or not.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return WithTrailingSlash(documents);
    return WithTrailingSlash(QDir::homePath());
}
