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
    return CanWriteFolder(programFolder) ? programFolder : UserDocumentsFolder();
}

std::string UserDocumentsFolder()
{
    // Without a user-dirs entry Qt answers ~/Documents whether it exists or not.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return WithTrailingSlash(documents);
    return WithTrailingSlash(QDir::homePath());
}
