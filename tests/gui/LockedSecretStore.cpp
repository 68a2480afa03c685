// A desktop secret store (the Secret Service on the session bus) that is locked and whose
// unlock prompt is never answered: whoever asks it for a secret waits as long as a user who
// leaves the unlock dialog open. It tells on standard error "ready" once it owns its name, and
// "prompted" once a caller waits on the prompt.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

const char* const kService = "org.freedesktop.secrets";
const char* const kPrompt = "/org/freedesktop/secrets/prompt/1";

void Tell(const QByteArray& line)
{
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

QVariant Paths(const QStringList& paths)
{
    QList<QDBusObjectPath> list;
    for (const QString& path : paths)
        list << QDBusObjectPath(path);
    return QVariant::fromValue(list);
}

class TLockedSecretStore : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString call = message.interface() + QLatin1Char('.') + message.member();
        Tell(("call " + call + " " + message.path()).toUtf8());
        QDBusMessage reply;
        if (call == QLatin1String("org.freedesktop.DBus.Properties.GetAll")) {
            reply = message.createReply(QVariant::fromValue(QVariantMap()));
        } else if (call == QLatin1String("org.freedesktop.Secret.Service.OpenSession")) {
            // Plain transfer only: an encrypted session is refused, and the caller asks again.
            if (message.arguments().value(0).toString() != QLatin1String("plain"))
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                 QStringLiteral("only plain sessions"));
            else
                reply = message.createReply(
                    {QVariant::fromValue(QDBusVariant(QString())),
                     QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/1")))});
        } else if (call == QLatin1String("org.freedesktop.Secret.Service.SearchItems")) {
            // The entry exists, in a locked collection.
            reply = message.createReply(
                {Paths({}), Paths({QStringLiteral("/org/freedesktop/secrets/collection/login/1")})});
        } else if (call == QLatin1String("org.freedesktop.Secret.Service.Unlock")) {
            reply = message.createReply({Paths({}), QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kPrompt)))});
        } else if (call == QLatin1String("org.freedesktop.Secret.Prompt.Prompt")) {
            // Shown, and never completed.
            reply = message.createReply();
            connection.send(reply);
            Tell("prompted");
            return true;
        } else {
            // Anything else is left unanswered too.
            return true;
        }
        connection.send(reply);
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    TLockedSecretStore store;
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/"), &store, QDBusConnection::SubPath) ||
        !bus.registerService(QString::fromLatin1(kService))) {
        Tell("cannot take the session bus name " + QByteArray(kService));
        return 1;
    }
    Tell("ready");
    return application.exec();
}
