/*
 * Turns the signals of Avahi's service browsers into ComputerFound and ComputerRemoved. Start
 * subscribes to the signals, asks the daemon for one browser per service type and keeps the object
 * paths it gets back in Browsers_. Stop frees those browsers and ends the subscription, guided by
 * Browsers_ and Connected_. In between, the two slots run as the signals arrive and pass on the
 * cleaned computer name.
 */
#include "ZelBrowseComputerAvahi.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QRegularExpression>

namespace {

const QString AvahiService = QStringLiteral("org.freedesktop.Avahi");
const QString BrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int AnyInterface = -1;
constexpr int AnyProtocol = -1;
constexpr int DBusTimeoutMs = 2000;

} // namespace

TZelBrowseComputerAvahi::~TZelBrowseComputerAvahi()
{
    Stop();
}

QString TZelBrowseComputerAvahi::ComputerNameOf(const QString& serviceName)
{
    // Anchored at the end, so brackets elsewhere in a name stay: "a [12] b" is unchanged.
    static const QRegularExpression macSuffix(QStringLiteral("\\s*\\[[0-9A-Fa-f:]+\\]$"));
    QString name = serviceName;
    name.remove(macSuffix);
    return name.trimmed();
}

// The empty object path matches signals from any object, so one subscription serves both browsers
// before their paths are known. Disconnecting has to repeat the same arguments to match.
bool TZelBrowseComputerAvahi::Connect(bool on)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const char* newSlot = SLOT(ItemNew(int, int, QString, QString, QString, uint));
    const char* removeSlot = SLOT(ItemRemove(int, int, QString, QString, QString, uint));
    if (on)
        return bus.connect(AvahiService, QString(), BrowserInterface, QStringLiteral("ItemNew"), this, newSlot)
            && bus.connect(AvahiService, QString(), BrowserInterface, QStringLiteral("ItemRemove"), this, removeSlot);
    bus.disconnect(AvahiService, QString(), BrowserInterface, QStringLiteral("ItemNew"), this, newSlot);
    bus.disconnect(AvahiService, QString(), BrowserInterface, QStringLiteral("ItemRemove"), this, removeSlot);
    return true;
}

bool TZelBrowseComputerAvahi::Start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A daemon that is not on the bus at this moment counts as not available.
    QDBusReply<bool> registered = bus.interface()->isServiceRegistered(AvahiService);
    if (!registered.isValid() || !registered.value())
        return false;
    // Listen before the browsers exist: they announce what they find at once.
    Connected_ = Connect(true);
    if (!Connected_)
        return false;
    // Plain method calls rather than interface objects: those introspect the daemon, and Qt
    // keeps what they cache for the life of the process.
    for (const QString& type : {QStringLiteral("_workstation._tcp"), QStringLiteral("_smb._tcp")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(AvahiService, QStringLiteral("/"),
            QStringLiteral("org.freedesktop.Avahi.Server"), QStringLiteral("ServiceBrowserNew"));
        // The C++ types form the D-Bus signature, iissu; 0u keeps the last argument unsigned.
        call << AnyInterface << AnyProtocol << type << QString() << 0u;
        // Blocks the caller for up to 2 seconds per type, so about 4 seconds at worst.
        const QDBusReply<QDBusObjectPath> browser = bus.call(call, QDBus::Block, DBusTimeoutMs);
        // One refused type is skipped; Start fails only when both are refused.
        if (browser.isValid())
            Browsers_.append(browser.value().path());
    }
    if (Browsers_.isEmpty()) {
        Stop();
        return false;
    }
    return true;
}

// The calls are sent without waiting for replies. With the list cleared and the flag reset, a
// second call does nothing, so Start's failure path, the owner and the destructor may all call it.
void TZelBrowseComputerAvahi::Stop()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    for (const QString& path : std::as_const(Browsers_)) {
        bus.send(QDBusMessage::createMethodCall(AvahiService, path, BrowserInterface, QStringLiteral("Free")));
    }
    Browsers_.clear();
    if (Connected_)
        Connect(false);
    Connected_ = false;
}

// A computer that announces both service types is reported twice; the receiver has to drop the
// duplicate. A name that is empty after cleaning is not reported.
void TZelBrowseComputerAvahi::ItemNew(int, int, const QString& name, const QString&, const QString&, uint)
{
    QString computer = ComputerNameOf(name);
    if (!computer.isEmpty())
        emit ComputerFound(computer);
}

void TZelBrowseComputerAvahi::ItemRemove(int, int, const QString& name, const QString&, const QString&, uint)
{
    QString computer = ComputerNameOf(name);
    if (!computer.isEmpty())
        emit ComputerRemoved(computer);
}
