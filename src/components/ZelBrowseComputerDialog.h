#pragma once

#include <QObject>
#include <QString>

class QDialog;
class TZelBrowseComputerSource;

// Lets the user pick a computer of the local network from a list that fills as the
// computers are announced.
class TZelBrowseComputerDialog : public QObject {
    Q_OBJECT

public:
    explicit TZelBrowseComputerDialog(QObject* owner = nullptr);
    ~TZelBrowseComputerDialog() override;

    // The chosen computer's name; empty at construction.
    QString ComputerName;
    // Text shown above the list.
    QString Caption;

    // Where the computers come from; nullptr (the default) uses the Avahi daemon. Not owned.
    void SetSource(TZelBrowseComputerSource* source) { Source_ = source; }

    // Modal. True when the user chose a computer (ComputerName then holds it); false when the
    // user cancelled or the network neighbourhood is not available (ComputerName unchanged);
    // in the latter case at once, without showing anything.
    virtual bool Execute();

signals:
    // The list window is about to run (lets tests and callers reach it).
    void BrowserShown(QDialog* browser);

private:
    TZelBrowseComputerSource* Source_ = nullptr;
};
