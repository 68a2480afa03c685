/*
 * Ties the dialog's controls to the settings values that the same object holds: the change
 * handlers write into the holder, and those for paths and the host then refill the controls from
 * it. EditSettings reloads the values, runs the window modally, and then saves them, discards them
 * or leaves them unsaved for the caller to end with KeepEditedSettings or DiscardEditedSettings. A
 * login given meanwhile waits in m_login until TakeLogin moves it out. The export file names are
 * checked whenever the event loop is about to block, and again on confirmation, where a bad name
 * keeps the window open.
 */
#include "SettingsDlg.h"

#include "KeyPreview.h"
#include "SettingsStoreProblem.h"
#include "components/MessageController.h"
#include "components/ZelBrowseComputerDialog.h"
#include "components/ZelBrowseFolderDialog.h"
#include "components/ZelEdit.h"
#include "components/ZelObjCtrls.h"
#include "database/DataModule.h"
#include "platform/Paths.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace {

// Results passed to done(). 1 equals QDialog::Accepted, but 2 is not QDialog::Rejected (0), so a
// cancelled window emits finished() without rejected().
const int kModalOk = 1;
const int kModalCancel = 2;
const int kEscape = 27;

const char* const kSettingsNotSaved = "Настройките не са записани!";

const char* const kPaymentDateNote =
    "Моля проверете версията на Базата данни. \rБазата данни трябва да е 2.3.95.107 или по висока!";

// A null value, as from an emptied edit, becomes an empty string in the holder.
std::string ValueText(const QVariant& value)
{
    return value.isNull() ? std::string() : value.toString().toStdString();
}

// The folder part of a path without its delimiter; a root keeps it ("C:\", "/").
std::string FolderPart(const std::string& path)
{
    const std::string withDelimiter = ExtractFilePath(path);
    // "/x.txt" gives "/" and a bare "x.txt" gives an empty string; neither has a delimiter to cut
    // off.
    if (withDelimiter.size() <= 1)
        return withDelimiter;
    const std::string folder = withDelimiter.substr(0, withDelimiter.size() - 1);
    // "C:\x.txt" is cut to "C:", which would mean the drive's current folder, so the form with the
    // delimiter is returned. "/a/x.txt" gives "/a".
    return folder.back() == ':' ? withDelimiter : folder;
}

bool HasTxtExtension(const std::string& path)
{
    // Only the name after the folder is searched, so a dot in a folder does not count:
    // "/a.txt/report" has no extension. The last dot decides, so "report.txt.bak" fails.
    const QString name = QString::fromStdString(path.substr(ExtractFilePath(path).size()));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).compare(QStringLiteral(".txt"), Qt::CaseInsensitive) == 0;
}

// Keys that carry a text but act on the edit or the dialog instead of typing into the edit.
bool IsCommandKey(int key)
{
    return key == Qt::Key_Delete || key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The lowest byte is red, then green, then blue, the reverse of Qt's usual 0xRRGGBB. 11184895 is
// 0xAAAAFF, which gives red 255, green 170 and blue 170.
QColor ColorFromWindowsValue(unsigned value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

TSettingsFrm::TSettingsFrm(QWidget* owner, TMessageController& messages, const IConnectionState* connection)
    : QDialog(owner),
      TSettings(connection, TSettingsStoreAccess::ReadWrite, TUnreadableSetting::TakeDefault),
      m_messages(messages)
{
    // The controls must exist before BindHandlers, which dereferences their pointers.
    CreateControls();
    BindHandlers();
    new TKeyPreview(this, [this](QKeyEvent* event) {
        return event->key() == Qt::Key_Escape && FormKeyDown(kEscape);
    });
    // Both factor edits share one filter, which lets through only the keys that eventFilter
    // accepts.
    for (TZelEdit* factor : {edDeliveryPricesRoundFactor, edSalePricesRoundFactor})
        factor->installEventFilter(this);
    // aboutToBlock fires each time the event loop runs out of work, so the checks follow every
    // burst of input. The dispatcher exists only once the application object does. With `this` as
    // context, the connection ends with the dialog.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (isVisible())
            alSettingsUpdate();
    });
}

TSettingsFrm::~TSettingsFrm() = default;

void TSettingsFrm::BindHandlers()
{
    edDBHost->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) { edDBHostValueChanged(value); };
    edDBFolder->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) {
        edDBFolderValueChanged(value);
    };
    edDeliveries->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) {
        edDeliveriesValueChanged(value);
    };
    edSales->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) { edSalesValueChanged(value); };
    edDeliveryPricesRoundFactor->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) {
        edDeliveryPricesRoundFactorValueChanged(value);
    };
    edSalePricesRoundFactor->OnValueChanged = [this](QObject*, const QVariant&, const QVariant& value) {
        edSalePricesRoundFactorValueChanged(value);
    };
    cbxExportReimbursmentSum->OnValueChanged = [this](QObject*, const QVariant&, const QVariant&) {
        cbxExportReimbursmentSumValueChanged();
    };
    cbExportDeliveryPaymentDate->OnClick = [this](QObject*) { cbExportDeliveryPaymentDateClick(); };
    cbExportAllSales->OnClick = [this](QObject*) { cbExportAllSalesClick(); };
    cbExportSalesWhenTicketIsPrinted->OnClick = [this](QObject*) { cbExportSalesWhenTicketIsPrintedClick(); };
    cbExportSalesWhenHasInvoice->OnClick = [this](QObject*) { cbExportSalesWhenHasInvoiceClick(); };
    connect(sbComputer, &QToolButton::clicked, this, [this] { sbComputerClick(); });
    connect(sbDBDir, &QToolButton::clicked, this, [this] { sbDBDirClick(); });
    connect(sbLogin, &QToolButton::clicked, this, [this] { sbLoginClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(acOK, &QAction::triggered, this, [this] { acOKExecute(); });
    connect(acCancel, &QAction::triggered, this, [this] { acCancelExecute(); });
}

void TSettingsFrm::ReloadSettings(bool fillControls)
{
    // The store is read first, because the next step looks at the loaded host and folder and must
    // not be overwritten by a later load.
    TSettings::ReloadSettings();
    TakeFailedStartLocation();
    if (fillControls)
        SettingsToControls();
}

void TSettingsFrm::TakeFailedStartLocation()
{
    // Unconnected with no location of the tool's own: the location the start-up tried (the
    // pharmacy system's) is the one to mend, with a login or a corrected path.
    if (ConnectedAtLoad || !DatabaseHostName.empty() || !DatabaseFolder.empty() || !HasDM())
        return;
    // Reached only when both host and folder are empty; a single one that is set counts as the
    // tool's own location and is left alone.
    if (const std::optional<TDM::TLocation>& tried = DM().FailedStartLocation()) {
        DatabaseHostName = tried->Host;
        DatabaseFolder = tried->Folder;
    }
}

bool TSettingsFrm::EditSettings()
{
    // The values are loaded and shown before the location edit begins, so that filling the
    // controls comes before the user's own changes.
    ReloadSettings(true);
    BeginLocationEdit();
    // A login left over from a cancelled edit would otherwise make the next confirmed edit return
    // true by itself.
    m_login.reset();
    // The idle hook skips a hidden window, so the first check is made here and the window opens
    // with the right colours and reasons.
    alSettingsUpdate();
    const int result = exec();
    if (result != kModalOk) {
        // Values the controls took while the window was open stay out of the exports too.
        DiscardEditedSettings();
        return false;
    }
    // The flag stays set only when the second test agrees; it can be cleared here but not raised.
    DatabaseLocationChanged = DatabaseLocationChanged && LocationChangedSinceEditBegan();
    // A new location or login is written only once the user has agreed to connect with it.
    if (DatabaseLocationChanged || m_login)
        return true;
    SaveSettings();
    return false;
}

std::optional<TLoginAnswer> TSettingsFrm::TakeLogin()
{
    // Swapping with an empty optional leaves m_login empty, so a login is handed out once. A plain
    // move would leave m_login engaged with a moved-from value.
    std::optional<TLoginAnswer> login;
    login.swap(m_login);
    return login;
}

void TSettingsFrm::sbLoginClick()
{
    // The box opens with the user name from an earlier answer in this edit, else with the one the
    // data module has in use. The password starts empty. Cancelling the box keeps the earlier
    // answer.
    const std::string userName = m_login ? m_login->Credentials.UserName : std::string();
    TLoginDlg box(this, userName.empty() && HasDM() ? DM().UserNameInUse() : userName, QString());
    if (std::optional<TLoginAnswer> answer = box.Ask())
        m_login = std::move(answer);
}

void TSettingsFrm::KeepEditedSettings()
{
    SaveSettings();
}

void TSettingsFrm::DiscardEditedSettings()
{
    // Only the held values are replaced; the controls keep showing the discarded ones until the
    // next EditSettings fills them.
    TSettings::ReloadSettings();
}

// Copies from the holder to the controls. Handlers call it after changing a value, so the edits
// show what the holder kept and not merely what was typed.
void TSettingsFrm::SettingsToControls()
{
    edDBHost->SetValue(QString::fromStdString(DatabaseHostName));
    edDBFolder->SetValue(QString::fromStdString(DatabaseFolder));
    edDeliveries->SetValue(QString::fromStdString(DeliveriesExportFileName));
    edSales->SetValue(QString::fromStdString(SalesExportFileName));
    edDeliveryPricesRoundFactor->SetValue(GetDeliveryPricesRoundFactor());
    edSalePricesRoundFactor->SetValue(GetSalePricesRoundFactor());
    cbxExportReimbursmentSum->SetValue(ExportReimbursment);
    cbExportAllSales->SetValue(ExportAllSales);
    cbExportSalesWhenTicketIsPrinted->SetValue(ExportSalesWhenTicketIsPrinted);
    cbExportSalesWhenHasInvoice->SetValue(ExportSalesWhenHasInvoice);
    cbExportDeliveryPaymentDate->SetValue(ExportDeliveryPaymentDate);
}

bool TSettingsFrm::IsValidExportFileName(const std::string& path)
{
    return ExportFileNameProblem(path).isEmpty();
}

// Why an export file cannot be `path`; empty when it can. An existing name must be a regular
// file: a folder cannot be written, and a pipe or a device would keep the export waiting.
QString TSettingsFrm::ExportFileNameProblem(const std::string& path)
{
    // The checks run from the folder to the file and stop at the first problem, so the user sees
    // one reason at a time. "report.txt" fails for its missing folder, "/tmp/report.csv" for its
    // extension once /tmp is found.
    const std::string folder = FolderPart(path);
    if (folder.empty())
        return QString::fromUtf8("липсва папка (пълен път до файла)");
    if (!QFileInfo(QString::fromStdString(folder)).isDir())
        return QString::fromUtf8("няма папка ") + QString::fromStdString(folder);
    if (!HasTxtExtension(path))
        return QString::fromUtf8("името трябва да завършва на .txt");
    const QFileInfo file(QString::fromStdString(path));
    if (file.isDir())
        return QString::fromUtf8("това е папка, не файл");
    // A name that does not exist yet passes this test and the one before it, since the export may
    // create the file.
    if (file.exists() && !file.isFile())
        return QString::fromUtf8("това не е обикновен файл");
    return QString();
}

// The result is not cached: a folder may appear or vanish while the window is open, and the next
// idle moment then shows it.
void TSettingsFrm::alSettingsUpdate()
{
    const QColor window = palette().color(QPalette::Base);
    const QColor invalid = ColorFromWindowsValue(InvalidFileNameColor);
    edDeliveries->SetColor(IsValidExportFileName(DeliveriesExportFileName) ? window : invalid);
    edSales->SetColor(IsValidExportFileName(SalesExportFileName) ? window : invalid);
    const auto tell = [this](TZelEdit* edit, QLabel* label, const std::string& path) {
        const QString problem = ExportFileNameProblem(path);
        // The hint carries the whole reason, because the label may show it shortened.
        edit->setToolTip(problem);
        ShowFileProblem(label, problem);
    };
    tell(edDeliveries, lblDeliveriesProblem, DeliveriesExportFileName);
    tell(edSales, lblSalesProblem, SalesExportFileName);
}

void TSettingsFrm::edDBHostValueChanged(const QVariant& newValue)
{
    SetDatabaseHostName(ValueText(newValue));
    SettingsToControls();
}

void TSettingsFrm::edDBFolderValueChanged(const QVariant& newValue)
{
    SetDatabaseFolder(ValueText(newValue));
    SettingsToControls();
}

void TSettingsFrm::sbComputerClick()
{
    dlgBrowsePC->Caption = sbComputer->toolTip();
    if (!dlgBrowsePC->Execute())
        return;
    SetDatabaseHostName(dlgBrowsePC->ComputerName.toStdString());
    SettingsToControls();
}

void TSettingsFrm::sbDBDirClick()
{
    dlgBrowseFolder->Title = sbDBDir->toolTip();
    if (!dlgBrowseFolder->Execute())
        return;
    SetDatabaseFolder(dlgBrowseFolder->Folder.toStdString());
    SettingsToControls();
}

void TSettingsFrm::edDeliveriesValueChanged(const QVariant& newValue)
{
    DeliveriesExportFileName = ValueText(newValue);
    SettingsToControls();
}

void TSettingsFrm::edSalesValueChanged(const QVariant& newValue)
{
    SalesExportFileName = ValueText(newValue);
    SettingsToControls();
}

// SpeedButton2 belongs to the deliveries file and SpeedButton1 to the sales file.
void TSettingsFrm::SpeedButton2Click()
{
    ChooseExportFile(DeliveriesExportFileName, "Import_Deliveries.txt", SpeedButton2->toolTip());
}

void TSettingsFrm::SpeedButton1Click()
{
    ChooseExportFile(SalesExportFileName, "Import_Sales.txt", SpeedButton1->toolTip());
}

// `fileName` refers to the holder's own member, so an accepted choice is stored by the assignment
// itself and a cancelled one leaves it alone. Only the folder of the present name is used: from
// "/data/old.txt" the dialog opens in /data with the suggested name, not "old.txt".
void TSettingsFrm::ChooseExportFile(std::string& fileName, const char* suggestedName, const QString& title)
{
    SaveDialog->setDirectory(QString::fromStdString(FolderPart(fileName)));
    SaveDialog->selectFile(QString::fromLatin1(suggestedName));
    SaveDialog->setWindowTitle(title);
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return;
    fileName = SaveDialog->selectedFiles().constFirst().toStdString();
    SettingsToControls();
}

// Accepts backspace (8), tab (9) and the digits 2 to 5. Despite its name it serves both factor
// edits, through eventFilter.
bool TSettingsFrm::edDeliveryPricesRoundFactorKeyPress(QChar key)
{
    return key == QChar(8) || key == QChar(9) || (key >= QLatin1Char('2') && key <= QLatin1Char('5'));
}

void TSettingsFrm::edDeliveryPricesRoundFactorValueChanged(const QVariant& newValue)
{
    // An emptied edit means 2 decimals, the smallest digit that can be typed.
    DeliveryPricesRoundFactor = newValue.isNull() ? 2 : newValue.toInt();
}

void TSettingsFrm::edSalePricesRoundFactorValueChanged(const QVariant& newValue)
{
    SalePricesRoundFactor = newValue.isNull() ? 2 : newValue.toInt();
}

void TSettingsFrm::cbxExportReimbursmentSumValueChanged()
{
    ExportReimbursment = cbxExportReimbursmentSum->isChecked();
}

void TSettingsFrm::cbExportDeliveryPaymentDateClick()
{
    // The held value must still be the old one here: the note appears only when the option goes
    // from off to on. Assigning first would suppress it for good.
    if (cbExportDeliveryPaymentDate->isChecked() && !ExportDeliveryPaymentDate)
        m_messages.ShowInformation(QString::fromUtf8(kPaymentDateNote), {mbOK});
    ExportDeliveryPaymentDate = cbExportDeliveryPaymentDate->isChecked();
}

void TSettingsFrm::cbExportAllSalesClick()
{
    // Exporting all sales excludes the two narrower choices, so they are unticked, stored as off
    // and disabled. Unticking it later enables them again but does not bring back their former
    // ticks.
    if (cbExportAllSales->isChecked()) {
        cbExportSalesWhenTicketIsPrinted->SetValue(false);
        ExportSalesWhenTicketIsPrinted = cbExportSalesWhenTicketIsPrinted->isChecked();
        cbExportSalesWhenTicketIsPrinted->setEnabled(false);
        cbExportSalesWhenHasInvoice->SetValue(false);
        ExportSalesWhenHasInvoice = cbExportSalesWhenHasInvoice->isChecked();
        cbExportSalesWhenHasInvoice->setEnabled(false);
    } else {
        cbExportSalesWhenTicketIsPrinted->setEnabled(true);
        cbExportSalesWhenHasInvoice->setEnabled(true);
    }
    ExportAllSales = cbExportAllSales->isChecked();
}

void TSettingsFrm::cbExportSalesWhenTicketIsPrintedClick()
{
    ExportSalesWhenTicketIsPrinted = cbExportSalesWhenTicketIsPrinted->isChecked();
}

void TSettingsFrm::cbExportSalesWhenHasInvoiceClick()
{
    ExportSalesWhenHasInvoice = cbExportSalesWhenHasInvoice->isChecked();
}

void TSettingsFrm::acOKExecute()
{
    // The names are checked again because the window must not close on a bad one; focus goes to
    // the first refused edit, deliveries before sales.
    if (!IsValidExportFileName(DeliveriesExportFileName)) {
        edDeliveries->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!IsValidExportFileName(SalesExportFileName)) {
        edSales->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A store that takes no write keeps the window open with the user's values in it.
    if (const std::optional<std::string> problem = SettingsStoreWriteProblem()) {
        m_messages.ShowError(QString::fromUtf8(kSettingsNotSaved) + QStringLiteral("\r") + QString::fromStdString(*problem),
                             {mbOK});
        return;
    }
    done(kModalOk);
}

void TSettingsFrm::acCancelExecute()
{
    done(kModalCancel);
}

// QDialog sends the close button here as well, so every such way out ends with kModalCancel
// instead of QDialog's own result 0.
void TSettingsFrm::reject()
{
    acCancelExecute();
}

bool TSettingsFrm::FormKeyDown(int key)
{
    if (key != kEscape)
        return false;
    acCancelExecute();
    return true;
}

// Returning true swallows the key before the edit sees it. Typing "7" is dropped and "3" passes.
// Arrows carry no text, and Ctrl combinations such as Ctrl+C carry a control character, so neither
// is treated as typing.
bool TSettingsFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        const bool isCharacter = !text.isEmpty() && !(keyEvent->modifiers() & Qt::ControlModifier)
            && !IsCommandKey(keyEvent->key());
        if (isCharacter && !edDeliveryPricesRoundFactorKeyPress(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
