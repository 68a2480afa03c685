#pragma once

#include <QObject>
#include <QString>

class QFileDialog;

// Lets the user pick a file-system folder, starting at the folder already known.
class TZelBrowseFolderDialog : public QObject {
    Q_OBJECT

public:
    explicit TZelBrowseFolderDialog(QObject* owner = nullptr);

    // In: the folder to show first (may be empty: the desktop). Out: the chosen folder.
    QString Folder;
    // Text shown as the browser's title (empty by default).
    QString Title;

    // Modal. True when the user chose a folder (Folder then holds its path); false when the
    // user cancelled (Folder unchanged).
    bool Execute();

signals:
    // The browser is about to run (lets tests and callers reach the open dialog).
    void BrowserShown(QFileDialog* browser);
};
