// The Avahi computer source against a real avahi-daemon: a private system bus (dbus-daemon with
// a configuration of its own) and a daemon on it that publishes this workstation. Skips with the
// reason when the machine cannot run them (no daemon programs, not root, a daemon runs already).
#include "components/ZelBrowseComputerAvahi.h"
#include "components/ZelBrowseComputerDialog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString AvahiService = QStringLiteral("org.freedesktop.Avahi");
const QString ServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString EntryGroupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
// Generous: the daemon probes its names on the network before it announces them.
constexpr int AnnounceWaitMs = 30000;

// StartDaemons puts the socket path in place of %1. A bus of type "system" lets nobody own a name
// or send a method call unless its policy says so, hence the open default policy: without it the
// daemon could not take its name and the tests could not call it.
const char* const BusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// Passed with --file, so the machine's own avahi-daemon.conf plays no part. enable-dbus lets
// ServerState and Call reach the daemon, and publish-workstation gives the tests a computer to
// find without publishing one themselves.
const char* const DaemonConfig = R"([server]
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-workstation=yes
)";

// With a list of folders given, findExecutable looks in these alone and not in PATH, where the
// sbin folders are often missing for a user. The result is empty when no folder has the program,
// which WhyItCannotRun turns into a skip reason.
QString FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// True when the file opened and the write reported no error; writing an empty text gives 0 and
// counts as success. The file closes when the function returns, so the text is out of Qt's buffer
// before a daemon is started on it.
bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The pid file of an avahi-daemon that still runs; a daemon refuses to start beside it.
bool AnotherDaemonRuns()
{
    QFile pidFile(QStringLiteral("/run/avahi-daemon/pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // Text that is no number gives 0. The check for pid > 0 matters because kill with 0 would
    // address the test's own process group and succeed.
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toInt());
    // Signal 0 delivers nothing and only asks whether the process exists, so a pid file left
    // behind by a dead daemon does not count as a running one.
    return pid > 0 && kill(pid, 0) == 0;
}

// Asks the process to end, waits up to ten seconds, then kills it. The pointer is null afterwards,
// and a null pointer on entry returns at once, so the teardown also works when the suite was
// skipped or stopped before a process was made.
void EndProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished(10000);
    }
    process.reset();
}

// The bus and the daemon are started once and shared by the tests through static members, since
// starting them can take many seconds. The suite's set-up only records a skip reason or a start
// error; SetUp then reports it for each test.
class AvahiDaemon : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SkipReason = WhyItCannotRun();
        if (SkipReason.isEmpty())
            StartError = StartDaemons();
    }

    // Starts the private bus and the daemon on it; gives what went wrong ("" when both run).
    static QString StartDaemons()
    {
        // Holds the socket and both configurations, so it has to outlive the two processes.
        Folder = std::make_unique<QTemporaryDir>();
        const QString socket = Folder->filePath(QStringLiteral("system_bus_socket"));
        const QString busConfig = Folder->filePath(QStringLiteral("bus.conf"));
        const QString daemonConfig = Folder->filePath(QStringLiteral("avahi-daemon.conf"));
        if (!WriteFile(busConfig, QString::fromUtf8(BusConfig).arg(socket))
            || !WriteFile(daemonConfig, QString::fromUtf8(DaemonConfig)))
            return QStringLiteral("cannot write the configurations in ") + Folder->path();

        // The address comes on standard output; warnings (e.g. about the fd limit) go elsewhere.
        Bus = std::make_unique<QProcess>();
        Bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --nofork keeps the bus as the direct child of this QProcess, so EndProcess stops the bus
        // itself and not a parent that has already gone.
        Bus->start(FindProgram(QStringLiteral("dbus-daemon")),
            {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QByteArray busOutput;
        // The address may come in pieces, so the output is gathered until a whole line is there.
        // The loop also ends when waitForReadyRead gives false, after ten seconds without output
        // or when the process has ended; the check of the prefix then reports the failure.
        while (!busOutput.contains('\n') && Bus->waitForReadyRead(10000))
            busOutput += Bus->readAll();
        if (!busOutput.startsWith("unix:"))
            return QStringLiteral("dbus-daemon did not start: ") + Bus->errorString() + QString::fromLocal8Bit(busOutput);
        const QString address = QString::fromLocal8Bit(busOutput.left(busOutput.indexOf('\n')).trimmed());
        // A printed address does not yet prove that the bus replies, so it is polled with a real
        // call first.
        if (!QTest::qWaitFor([&] { return BusAnswers(address); }, AnnounceWaitMs))
            return QStringLiteral("the private bus does not answer at ") + address;
        // Every system-bus client of this process and of the daemon uses the private bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toLocal8Bit());

        QString log;
        // Up to three starts. The output of each failed one is added to the log, so the final
        // error shows what the daemon said every time.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Daemon = std::make_unique<QProcess>();
            Daemon->setProcessChannelMode(QProcess::MergedChannels);
            // Without --daemonize the daemon stays in the foreground, so the state and the output
            // of this QProcess are those of the daemon itself.
            Daemon->start(FindProgram(QStringLiteral("avahi-daemon")),
                {QStringLiteral("--file=") + daemonConfig, QStringLiteral("--no-chroot"),
                 QStringLiteral("--no-drop-root"), QStringLiteral("--no-rlimits"), QStringLiteral("--no-proc-title")});
            // The second condition ends the wait early when the daemon exits at once, instead of
            // using up the thirty seconds. It also means that a settled wait is no success yet, so
            // the state is asked again below.
            const bool settled = QTest::qWaitFor(
                [] { return ServerState() == 2 || Daemon->state() == QProcess::NotRunning; }, AnnounceWaitMs);
            if (settled && ServerState() == 2)
                return QString();
            // Read before EndProcess, which destroys the process and its unread output.
            log += QString::fromLocal8Bit(Daemon->readAll());
            EndProcess(Daemon);
        }
        return QStringLiteral("avahi-daemon does not run on the private bus: ") + log;
    }

    // Uses a named connection of its own and not systemBus(): Qt keeps the system-bus connection
    // once it is made, so asking for it before DBUS_SYSTEM_BUS_ADDRESS is set would tie the whole
    // run to the wrong bus.
    static bool BusAnswers(const QString& address)
    {
        const QString name = QStringLiteral("probe");
        bool answers = false;
        {
            // The inner scope ends this reference before the name is dropped below. Were the name
            // kept, the next poll would get the same failed connection back instead of trying
            // anew.
            QDBusConnection probe = QDBusConnection::connectToBus(address, name);
            // The order counts: interface() is null on a connection that is not open. The name
            // asked for is the bus's own, so a true answer shows a full round trip.
            answers = probe.isConnected() && probe.interface() && probe.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.DBus")).value();
        }
        QDBusConnection::disconnectFromBus(name);
        return answers;
    }

    static void TearDownTestSuite()
    {
        // In reverse order of the start: the daemon is a client of the bus, and the bus has its
        // socket in the folder.
        EndProcess(Daemon);
        EndProcess(Bus);
        Folder.reset();
    }

    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running. A machine that
        // lacks something skips, while one that has everything but could not start the daemons
        // fails.
        if (!SkipReason.isEmpty())
            GTEST_SKIP() << SkipReason.toStdString();
        ASSERT_TRUE(StartError.isEmpty()) << StartError.toStdString();
        // A daemon that died during an earlier test is reported here, not as a long wait for an
        // announcement.
        ASSERT_TRUE(Daemon && Daemon->state() == QProcess::Running);
    }

    // Gives the first obstacle found, or an empty string. The check for root comes before
    // AnotherDaemonRuns, whose kill would be refused for another user's process and make a running
    // daemon look gone.
    static QString WhyItCannotRun()
    {
        for (const char* program : {"dbus-daemon", "avahi-daemon"})
            if (FindProgram(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is not installed (scripts/install-packages.sh installs it)")
                    .arg(QString::fromLatin1(program));
        if (geteuid() != 0)
            return QStringLiteral("avahi-daemon runs as root only");
        if (AnotherDaemonRuns())
            return QStringLiteral("an avahi-daemon runs on this machine already; a second one refuses to start");
        return QString();
    }

    // The daemon's state on the private bus (2: running, its names established); -1 unreachable.
    static int ServerState()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return -1;
        // A plain method call: an interface object would introspect a daemon that is not there
        // yet, and Qt keeps what a failed introspection allocated.
        const QDBusReply<int> state = bus.call(QDBusMessage::createMethodCall(
            AvahiService, QStringLiteral("/"), ServerInterface, QStringLiteral("GetState")));
        // An error reply, such as the one for a name not yet on the bus, is invalid and gives -1,
        // so the caller's polling simply goes on.
        return state.isValid() ? state.value() : -1;
    }

    // A method call of the daemon on the private bus. Plain messages rather than interface
    // objects: those introspect, and Qt keeps what they cache for the life of the process.
    static QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                             const QList<QVariant>& arguments = {})
    {
        // Blocks until the reply or the D-Bus time limit. A failure comes back as an error
        // message, which the callers' QDBusReply turns into isValid() and error().
        QDBusMessage call = QDBusMessage::createMethodCall(AvahiService, path, interface, method);
        call.setArguments(arguments);
        return QDBusConnection::systemBus().call(call);
    }

    static QString DaemonHostName()
    {
        // Asked of the daemon, not of the system, because Avahi takes another name when its own is
        // already in use on the network.
        const QDBusReply<QString> name = Call(QStringLiteral("/"), ServerInterface, QStringLiteral("GetHostName"));
        return name.isValid() ? name.value() : QString();
    }

    // Publishes a service through the daemon; gives the entry group that holds it.
    static QString Publish(const QString& name, const QString& type, quint16 port)
    {
        // The type of the TXT records, an array of byte arrays. Qt cannot put the list into a
        // message until the type is registered.
        qDBusRegisterMetaType<QList<QByteArray>>();
        const QDBusReply<QDBusObjectPath> group = Call(QStringLiteral("/"), ServerInterface, QStringLiteral("EntryGroupNew"));
        EXPECT_TRUE(group.isValid()) << group.error().message().toStdString();
        if (!group.isValid())
            return QString();
        const QString path = group.value().path();
        // The two -1 leave the network interface and the protocol open, and the empty domain and
        // host mean the daemon's defaults. The types must match the method's signature exactly, so
        // fromValue keeps the port a 16-bit number.
        const QDBusReply<void> added = Call(path, EntryGroupInterface, QStringLiteral("AddService"),
            {-1, -1, 0u, name, type, QString(), QString(), QVariant::fromValue(port),
             QVariant::fromValue(QList<QByteArray>())});
        EXPECT_TRUE(added.isValid()) << added.error().message().toStdString();
        // Added services are announced only once the group is committed.
        const QDBusReply<void> committed = Call(path, EntryGroupInterface, QStringLiteral("Commit"));
        EXPECT_TRUE(committed.isValid()) << committed.error().message().toStdString();
        return group.value().path();
    }

    static void Withdraw(const QString& group)
    {
        // Freeing the group takes its services off the network, which the source should report as
        // ComputerRemoved.
        const QDBusReply<void> freed = Call(group, EntryGroupInterface, QStringLiteral("Free"));
        EXPECT_TRUE(freed.isValid()) << freed.error().message().toStdString();
    }

    // Waits until the spy has recorded `name` (its first argument).
    static bool Recorded(QSignalSpy& spy, const QString& name)
    {
        // The whole record is searched on each poll, so a name that came before the call counts
        // too, and other computers on the network do not disturb the result.
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& arguments : std::as_const(spy))
                    if (arguments.value(0).toString() == name)
                        return true;
                return false;
            },
            AnnounceWaitMs);
    }

    // Both stay empty when the daemons run; SkipReason skips the tests and StartError fails them.
    static inline QString SkipReason;
    static inline QString StartError;
    static inline std::unique_ptr<QTemporaryDir> Folder;
    static inline std::unique_ptr<QProcess> Bus;
    static inline std::unique_ptr<QProcess> Daemon;
};

TEST_F(AvahiDaemon, FindsThisWorkstation)
{
    const QString host = DaemonHostName();
    ASSERT_FALSE(host.isEmpty());
    TZelBrowseComputerAvahi avahi;
    // Attached before Start, so that a name announced during the start is recorded too.
    QSignalSpy found(&avahi, &TZelBrowseComputerSource::ComputerFound);
    ASSERT_TRUE(avahi.Start());
    EXPECT_TRUE(Recorded(found, host)) << "announced: " << found.size();
    // Avahi publishes a workstation as its host name followed by the hardware address in brackets;
    // no reported name may still carry that part.
    for (const QList<QVariant>& arguments : std::as_const(found))
        EXPECT_FALSE(arguments.value(0).toString().contains(QLatin1Char('['))) << "no hardware address in a name";
}

TEST_F(AvahiDaemon, PublishedComputersComeAndGo)
{
    TZelBrowseComputerAvahi avahi;
    QSignalSpy found(&avahi, &TZelBrowseComputerSource::ComputerFound);
    QSignalSpy removed(&avahi, &TZelBrowseComputerSource::ComputerRemoved);
    ASSERT_TRUE(avahi.Start());

    struct Case {
        QString serviceName;
        QString type;
        quint16 port;
        QString computer;
    };
    // The first service has the bracketed address cut off to give "apteka-2", the second keeps its
    // name with the space. The computers differ, so a record from the first case cannot satisfy
    // the second.
    const QList<Case> cases = {
        {QStringLiteral("apteka-2 [00:1a:2b:3c:4d:5e]"), QStringLiteral("_workstation._tcp"), 9, QStringLiteral("apteka-2")},
        {QStringLiteral("Pharmacy Server"), QStringLiteral("_smb._tcp"), 445, QStringLiteral("Pharmacy Server")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceName.toStdString());
        const QString group = Publish(c.serviceName, c.type, c.port);
        ASSERT_FALSE(group.isEmpty());
        EXPECT_TRUE(Recorded(found, c.computer));
        // Withdrawn only after the wait for the announcement, since a computer that was never
        // found could not be reported as removed.
        Withdraw(group);
        EXPECT_TRUE(Recorded(removed, c.computer));
    }
}

TEST_F(AvahiDaemon, TheDialogListsThisWorkstationAndReturnsIt)
{
    const QString host = DaemonHostName();
    TZelBrowseComputerDialog dialog;
    bool listed = false;
    QObject::connect(&dialog, &TZelBrowseComputerDialog::BrowserShown, &dialog, [&](QDialog* browser) {
        // The zero timer defers the work until the browser's event loop runs. The browser is
        // captured by value because the parameter is gone by then.
        QTimer::singleShot(0, browser, [&, browser] {
            auto* list = browser->findChild<QListWidget*>();
            // This wait runs inside the modal loop and keeps handling events, so announcements can
            // still fill the list meanwhile.
            listed = list && QTest::qWaitFor([&] { return !list->findItems(host, Qt::MatchExactly).isEmpty(); },
                                 AnnounceWaitMs);
            if (listed)
                list->setCurrentItem(list->findItems(host, Qt::MatchExactly).constFirst());
            // Accepted even when the host was not listed: otherwise Execute would never return and
            // the test would hang instead of failing.
            browser->accept();
        });
    });
    const bool chosen = dialog.Execute();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.ComputerName, host);
}

} // namespace
