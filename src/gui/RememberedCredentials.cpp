#include "RememberedCredentials.h"

#include "platform/RegIniFile.h"
#include "platform/TerminationSignals.h"
#include "settings/SettingsKeys.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>
#include <exception>

namespace {

const char* const kService = "org.example.export_kredora";
const char* const kEntry = "database";
// User name and password in one entry, split at the first NUL (a user name holds none).
const char kSeparator = '\0';

// How often a job that waits (on a store that asks the user to unlock it) looks for a
// termination signal: the application's own quit does not reach a local event loop.
const int kSignalLookMilliseconds = 100;

// Runs a job to its end in a local event loop; answers the job's error. A termination signal
// abandons the job: it then answers OtherError.
QKeychain::Error RunJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer signalLook;
    QObject::connect(&signalLook, &QTimer::timeout, &loop, [&loop] {
        if (TTerminationSignals::Received())
            loop.quit();
    });
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    if (TTerminationSignals::Received())
        return QKeychain::OtherError;
    signalLook.start(kSignalLookMilliseconds);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? job.error() : QKeychain::OtherError;
}

void WriteToRegistryStore(const TDatabaseCredentials& credentials)
{
    TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey);
    if (!registry.HasCurrentKey())
        throw std::runtime_error("The registry key " + std::string(ExportKredoraOptionsKey) + " cannot be created");
    registry.WriteString("", "DatabaseUserName", credentials.UserName);
    registry.WriteString("", "DatabasePassword", credentials.Password);
}

} // namespace

bool SessionBusNamed()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

std::optional<TDatabaseCredentials> ReadCredentialsFromSecretStore()
{
    if (!SessionBusNamed())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(QString::fromLatin1(kEntry));
    if (RunJob(job) != QKeychain::NoError)
        return std::nullopt;
    const QByteArray data = job.binaryData();
    const qsizetype separator = data.indexOf(kSeparator);
    if (separator <= 0)
        return std::nullopt;
    TDatabaseCredentials credentials;
    credentials.UserName = data.left(separator).toStdString();
    credentials.Password = data.mid(separator + 1).toStdString();
    return credentials;
}

TRememberOutcome RememberCredentials(const TDatabaseCredentials& credentials)
{
    TRememberOutcome outcome;
    if (SessionBusNamed()) {
        QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
        job.setKey(QString::fromLatin1(kEntry));
        QByteArray data = QByteArray::fromStdString(credentials.UserName);
        data.append(kSeparator);
        data.append(QByteArray::fromStdString(credentials.Password));
        job.setBinaryData(data);
        if (RunJob(job) == QKeychain::NoError) {
            outcome.Place = TCredentialPlace::SecretStore;
            return outcome;
        }
    }
    try {
        WriteToRegistryStore(credentials);
        outcome.Place = TCredentialPlace::RegistryStore;
    } catch (const std::exception& error) {
        outcome.Error = error.what();
    }
    return outcome;
}
