/*
 * Shows Qt's own directory browser with an extra line naming the folder already chosen. Execute
 * decides where the browser opens, runs it modally and writes Folder only after an accepted,
 * non-empty selection.
 */
#include "ZelBrowseFolderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

namespace {

// A given folder is returned as it is, without checking that it exists. For an empty one the
// desktop is used if it is a directory, otherwise the home folder.
QString StartFolder(const QString& folder)
{
    if (!folder.isEmpty())
        return folder;
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

// A line of its own below the browser's controls.
void AddStatusLine(QFileDialog& browser, const QString& text)
{
    auto* status = new QLabel(text, &browser);
    status->setObjectName(QStringLiteral("StatusLine"));
    // A long path is cut by the line, not allowed to widen the browser.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With a grid the label takes a new last row across the full width; with another layout it is
    // simply appended.
    auto* grid = qobject_cast<QGridLayout*>(browser.layout());
    if (grid)
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    else if (browser.layout())
        browser.layout()->addWidget(status);
}

} // namespace

TZelBrowseFolderDialog::TZelBrowseFolderDialog(QObject* owner) : QObject(owner) {}

bool TZelBrowseFolderDialog::Execute()
{
    QFileDialog browser(QApplication::activeWindow(), Title);
    // Only Qt's widget dialog has a layout that AddStatusLine can extend.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setFileMode(QFileDialog::Directory);
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    // The status line shows the folder already chosen; the tree opens on it.
    AddStatusLine(browser, Folder);
    QFileInfo known(Folder);
    if (!Folder.isEmpty() && known.isDir()) {
        // The browser opens on the parent with the folder selected in it: "/srv/data" opens
        // "/srv". A root has no parent, so it is opened itself.
        QDir parent = known.absoluteDir();
        browser.setDirectory(known.isRoot() ? known.absoluteFilePath() : parent.absolutePath());
        browser.selectFile(known.absoluteFilePath());
    } else {
        browser.setDirectory(StartFolder(QString()));
    }
    emit BrowserShown(&browser);
    if (browser.exec() != QDialog::Accepted)
        return false;
    QStringList chosen = browser.selectedFiles();
    if (chosen.isEmpty())
        return false;
    Folder = QDir::toNativeSeparators(chosen.first());
    return true;
}
