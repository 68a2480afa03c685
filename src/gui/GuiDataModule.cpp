#include "GuiDataModule.h"

#include "AppConst.h"
#include "ConnectErrorText.h"
#include "LoginDlg.h"
#include "RememberedCredentials.h"
#include "SettingsStoreProblem.h"
#include "TerminationSignal.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelMisc.h"
#include "platform/Exception.h"
#include "platform/TerminationSignals.h"
#include "settings/DatabaseCredentials.h"

#include <QApplication>
#include <QPointer>

#include <optional>
#include <vector>

namespace {

TGuiDataModule* g_guiDataModule = nullptr;

// ISC_USER and ISC_PASSWORD first, as for the command line; then what the secret store keeps.
void TakeStartCredentials(TDM& dataModule)
{
    TCredentialOverrides credentials = EnvironmentCredentials();
    if (!credentials.UserName || !credentials.Password) {
        if (const std::optional<TDatabaseCredentials> remembered = ReadCredentialsFromSecretStore()) {
            if (!credentials.UserName)
                credentials.UserName = remembered->UserName;
            if (!credentials.Password)
                credentials.Password = remembered->Password;
        }
    }
    dataModule.OverrideCredentials(credentials.UserName, credentials.Password);
}

// The wait windows on screen step aside while the login box asks, and come back for the
// connect that follows.
class TWaitWindowsAside {
public:
    TWaitWindowsAside()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<TZelExecWaitForm*>(window); wait && wait->isVisible()) {
                wait->hide();
                m_hidden.emplace_back(wait);
            }
    }
    ~TWaitWindowsAside()
    {
        for (const QPointer<TZelExecWaitForm>& wait : m_hidden)
            if (wait) {
                wait->show();
                wait->Repaint();
            }
    }
    TWaitWindowsAside(const TWaitWindowsAside&) = delete;
    TWaitWindowsAside& operator=(const TWaitWindowsAside&) = delete;

private:
    std::vector<QPointer<TZelExecWaitForm>> m_hidden;
};

} // namespace

TGuiDataModule::TGuiDataModule()
{
    ApplyProgramMessageStyle(MsgController);
    g_guiDataModule = this;
    SetDM(this);
    TakeStartCredentials(*this);
    const bool connected = ConnectWithLogin(nullptr, [this] {
        const TAbandonableConnect connecting;
        return ConnectFromRegistry();
    });
    if (!connected) {
        // a location value that could not be read (a value of the wrong registry type); a
        // store that cannot be read at all is the connect failure's own reason
        if (!ConnectError().empty() && !SettingsStoreReadProblem())
            ShowApplicationError(QString::fromStdString(ConnectError()));
        ShowConnectFailure();
    }
}

TGuiDataModule::~TGuiDataModule()
{
    if (g_guiDataModule == this)
        g_guiDataModule = nullptr;
    if (HasDM() && &DM() == this)
        SetDM(nullptr);
}

bool TGuiDataModule::ConnectWithLogin(QWidget* owner, const std::function<bool()>& connect)
{
    bool connected = connect();
    // A login given in the settings window is remembered once the server took it.
    std::optional<TLoginAnswer> pending;
    pending.swap(m_pendingRemember);
    if (connected && pending)
        Remember(*pending);
    while (!connected && IsLoginRefused(LastConnectFailure()) && !TTerminationSignals::Received()) {
        QString note = QString::fromUtf8(ConnectErrorText(LastConnectFailure()));
        note.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::optional<TLoginAnswer> answer;
        {
            const TWaitWindowsAside aside;
            TLoginDlg box(owner, UserNameInUse(), note);
            answer = box.Ask();
        }
        if (!answer || TTerminationSignals::Received())
            break;
        OverrideCredentials(answer->Credentials.UserName, answer->Credentials.Password);
        connected = connect();
        if (connected && answer->Remember)
            Remember(*answer);
    }
    return connected;
}

void TGuiDataModule::TakeLogin(const TLoginAnswer& answer)
{
    OverrideCredentials(answer.Credentials.UserName, answer.Credentials.Password);
    m_pendingRemember.reset();
    if (answer.Remember)
        m_pendingRemember = answer;
}

void TGuiDataModule::Remember(const TLoginAnswer& answer)
{
    const TRememberOutcome outcome = RememberCredentials(answer.Credentials);
    if (!outcome.Place)
        MsgController.ShowError(QString::fromUtf8(AppConst::RememberCredentialsFailed) + QStringLiteral("\r") +
                                    QString::fromStdString(outcome.Error),
                                {mbOK});
}

void TGuiDataModule::ShowConnectFailure()
{
    TConnectFailure failure = LastConnectFailure();
    // No location could be read at all: the reading error is the reason.
    if (failure.DatabaseName.empty())
        failure.Reason = SettingsStoreReadProblem().value_or(ConnectError());
    MsgController.ShowError(QString::fromUtf8(ConnectErrorText(failure)), {mbOK});
}

TGuiDataModule& GuiDM()
{
    KREDORA_ASSERT(g_guiDataModule != nullptr, "Assertion failure");
    return *g_guiDataModule;
}
