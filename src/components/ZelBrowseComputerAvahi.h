#pragma once

#include "ZelBrowseComputerSource.h"

#include <QStringList>

// Computers announced on the local network through the Avahi daemon (D-Bus system bus,
// "org.freedesktop.Avahi"): workstations and file servers. Not available when no daemon
// answers.
class TZelBrowseComputerAvahi : public TZelBrowseComputerSource {
    Q_OBJECT

public:
    using TZelBrowseComputerSource::TZelBrowseComputerSource;
    ~TZelBrowseComputerAvahi() override;

    bool Start() override;
    void Stop() override;

    // "host [00:11:22:33:44:55]" as workstations announce themselves gives "host".
    static QString ComputerNameOf(const QString& serviceName);

private slots:
    void ItemNew(int interfaceIndex, int protocol, const QString& name, const QString& type, const QString& domain,
        uint flags);
    void ItemRemove(int interfaceIndex, int protocol, const QString& name, const QString& type,
        const QString& domain, uint flags);

private:
    bool Connect(bool on);
    QStringList Browsers_;
    bool Connected_ = false;
};
