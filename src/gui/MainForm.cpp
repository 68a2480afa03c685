#include "MainForm.h"

#include "AppConst.h"
#include "CheckListBox.h"
#include "GuiDataModule.h"
#include "InputBlocker.h"
#include "TerminationSignal.h"
#include "LoginDlg.h"
#include "platform/TerminationSignals.h"
#include "platform/ScopeExit.h"
#include "WaitWindowAdapter.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelFormStore.h"
#include "components/ZelMisc.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "settings/AppSettings.h"
#include "gui/AppInformationDlg.h"
#include "gui/SettingsDlg.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

#include <functional>
#include <optional>

namespace {

TMainFrm* g_mainForm = nullptr;

// Runs an event handler; an error that leaves it ends in the application's error box.
template <class F>
void RunHandler(F handler)
{
    try {
        handler();
    } catch (...) {
        HandleCurrentException();
    }
}

// A date chosen in the picker's calendar is whole at once.
void OnCalendarChoice(TZelObjectDateTimePicker& picker, const std::function<void()>& handler)
{
    QCalendarWidget* calendar = picker.calendarWidget();
    if (!calendar)
        return;
    // Queued: the picker takes the chosen date in its own handler of the same signals.
    QObject::connect(calendar, &QCalendarWidget::clicked, &picker, handler, Qt::QueuedConnection);
    QObject::connect(calendar, &QCalendarWidget::activated, &picker, handler, Qt::QueuedConnection);
}

} // namespace

TMainFrm* MainFrm()
{
    return g_mainForm;
}

TMainFrm::TMainFrm()
{
    CreateControls();
    m_settings = std::make_unique<TSettingsFrm>(this, GuiDM().MsgController, &GuiDM());
    SetAppSettings(m_settings.get());
    ShowUnreadableSettings();
    FormCreate();

    connect(acExport, &QAction::triggered, this, [this] { RunHandler([this] { acExportExecute(); }); });
    connect(acSettings, &QAction::triggered, this, [this] { RunHandler([this] { acSettingsExecute(); }); });
    connect(acInformation, &QAction::triggered, this, [this] { RunHandler([this] { acInformationExecute(); }); });
    connect(acCancel, &QAction::triggered, this, [this] { RunHandler([this] { acCancelExecute(); }); });
    // The period's rules wait until the date is whole (the field is left, or Enter or Tab is
    // pressed in it): typing a day first makes a date of the shown month that the rule would
    // change, and the user's next digits would land on that.
    dtpStartDate->OnExit = [this](QObject*) { RunHandler([this] { dtpStartDateChange(); }); };
    dtpEndDate->OnExit = [this](QObject*) { RunHandler([this] { dtpEndDateChange(); }); };
    OnCalendarChoice(*dtpStartDate, [this] { RunHandler([this] { dtpStartDateChange(); }); });
    OnCalendarChoice(*dtpEndDate, [this] { RunHandler([this] { dtpEndDateChange(); }); });
    clbOperations->OnClickCheck = [this] { RunHandler([this] { clbOperationsClickCheck(); }); };
    clbOperations->OnKeyPress = [this](QChar key) { return clbOperationsKeyPress(key); };
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { RunHandler([this] { alMainUpdate(); }); });
    g_mainForm = this;
}

// A stored value of the wrong type took its default; its error is told once (the start-up
// connection may have told it already).
void TMainFrm::ShowUnreadableSettings() const
{
    for (const std::string& error : m_settings->UnreadableValueErrors)
        if (error != GuiDM().ConnectError())
            ShowApplicationError(QString::fromStdString(error));
}

TMainFrm::~TMainFrm()
{
    FormDestroy();
    SetAppSettings(nullptr);
    m_settings.reset();
    // The placement store writes the remembered values while the controls still exist.
    destroy();
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainFrm::FormCreate()
{
    SetFormatSettings(m_savedFormats);
    m_waitForm = new TZelExecWaitForm(this);
    m_waitForm->setObjectName(QStringLiteral("WaitForm"));
    m_waitWindow = std::make_unique<TWaitWindowAdapter>(*m_waitForm);
    m_waitForm->SetMessageText(QString::fromUtf8(AppConst::WaitForExportMessage));
    m_waitForm->SetShowCancel(false);
    m_waitForm->btnCancel()->setText(QString::fromUtf8(AppConst::CancelExportCaption));
    m_waitForm->OnCancel = [this](QObject*) { m_exportCancelRequested = true; };
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(FormWidth / 2, FormHeight / 2));
}

void TMainFrm::FormDestroy()
{
    m_waitWindow.reset();
    delete m_waitForm;
    m_waitForm = nullptr;
    RestoreFormatSettings(m_savedFormats);
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    RunHandler([this] { FormShow(); });
}

void TMainFrm::FormShow()
{
    UpdateCaption(DM().Connected() ? DM().Database().DatabaseName() : std::string());
    ShowExportProgress(std::string(), -1, -1);
    FitStatusPanels();
}

void TMainFrm::UpdateCaption(const std::string& databaseName)
{
    setWindowTitle(QString::fromUtf8(AppConst::ApplicationTitle) + QStringLiteral(" [")
                   + QString::fromStdString(databaseName) + QStringLiteral("]"));
    EnableByConnection();
}

void TMainFrm::EnableByConnection()
{
    const bool connected = DM().Connected();
    for (QObject* child : panMain->children())
        if (auto* control = qobject_cast<QWidget*>(child))
            control->setEnabled(connected);
    acExport->setEnabled(connected);
}

void TMainFrm::acSettingsExecute()
{
    if (!m_settings->EditSettings())
        return;
    const std::string location = m_settings->DatabaseHostName + ":" + m_settings->DatabaseFolder;
    QString question = QString::fromUtf8(AppConst::RedirectDatabaseQuestion);
    question.replace(QStringLiteral("%s"), QString::fromStdString(location));
    std::optional<TLoginAnswer> login = m_settings->TakeLogin();
    if (!GuiDM().MsgController.AskConfirmation(question)) {
        m_settings->DiscardEditedSettings();
        return;
    }
    m_settings->KeepEditedSettings();
    if (login)
        GuiDM().TakeLogin(*login);
    bool connected = false;
    {
        ShowConnectingMessage();
        TScopeExit hide([this] { HideConnectingMessage(); });
        // A signal while connecting ends the program at once: what its end stores is stored now.
        FormStore->StoreSettings();
        connected = GuiDM().ConnectWithLogin(this, [this] {
            const TAbandonableConnect connecting;
            return DM().ConnectDatabase(m_settings->DatabaseHostName, m_settings->DatabaseFolder);
        });
    }
    if (connected) {
        UpdateCaption(DM().Database().DatabaseName());
        DM().SetConnectedLocation(m_settings->DatabaseHostName, m_settings->DatabaseFolder);
    } else {
        UpdateCaption(std::string());
        if (!TTerminationSignals::Received())
            GuiDM().ShowConnectFailure();
    }
}

void TMainFrm::ShowConnectingMessage()
{
    m_savedWaitMessage = m_waitForm->MessageText();
    m_waitForm->SetMessageText(QString::fromUtf8(AppConst::ConnectingMessage));
    m_waitForm->show();
    m_waitForm->Repaint();
}

void TMainFrm::HideConnectingMessage()
{
    if (!m_waitForm->isVisible())
        return;
    m_waitForm->SetMessageText(m_savedWaitMessage);
    m_waitForm->hide();
}

void TMainFrm::acInformationExecute()
{
    std::unique_ptr<TfrmInformation> information = std::make_unique<TfrmInformation>(this);
    information->ShowInfo();
}

void TMainFrm::acCancelExecute()
{
    close();
}

void TMainFrm::acExportExecute()
{
    ExportData();
}
