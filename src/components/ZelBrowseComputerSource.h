#pragma once

#include <QObject>
#include <QString>

// The computers of the local network, as some source announces them.
class TZelBrowseComputerSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts looking; false at once when the network neighbourhood is not available.
    virtual bool Start() = 0;
    virtual void Stop() = 0;

signals:
    void ComputerFound(const QString& name);
    void ComputerRemoved(const QString& name);
};
