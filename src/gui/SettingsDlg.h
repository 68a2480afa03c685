#pragma once

#include "LoginDlg.h"
#include "settings/Settings.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <optional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QToolButton;
class TMessageController;
class TZelBitBtn;
class TZelBrowseComputerDialog;
class TZelBrowseFolderDialog;
class TZelCheck;
class TZelEdit;

// The settings holder and its dialog in one: the holder's values are loaded at construction
// and written to the registry only when the user confirms them. Every control writes its value
// into the holder as soon as it reports a change; a cancelled dialog reads the store again.
class TSettingsFrm : public QDialog, public TSettings {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 449;
    static constexpr int ClientHeight = 398;
    // Background of an edit whose file name is not valid (red 255, green 170, blue 170).
    static constexpr unsigned InvalidFileNameColor = 11184895;

    // `messages` shows the dialog's notes; `connection` tells where the open database lies.
    TSettingsFrm(QWidget* owner, TMessageController& messages, const IConnectionState* connection);
    ~TSettingsFrm() override;  // writes nothing

    using TSettings::ReloadSettings;
    void ReloadSettings(bool fillControls);

    // Shows the dialog; true when it was confirmed and the database location changed. The
    // confirmed values are then held but not yet written: the caller asks whether to move to
    // the new location and ends the edit with KeepEditedSettings or DiscardEditedSettings.
    // Otherwise a confirmed edit is written and a cancelled one leaves the store as it was.
    bool EditSettings();
    void KeepEditedSettings();
    void DiscardEditedSettings();
    void SettingsToControls();
    // An existing folder part and the extension ".txt" in any letter case.
    static bool IsValidExportFileName(const std::string& path);
    // Why a name is not valid, in the user's words; empty for a valid one.
    static QString ExportFileNameProblem(const std::string& path);
    // The user name and password given through the login box while the window was open, for
    // the caller to take when the edit is confirmed.
    std::optional<TLoginAnswer> TakeLogin();

    // Runs whenever the application falls idle while the dialog is shown.
    void alSettingsUpdate();

    // Controls, for the window's own code and for tests.
    TZelEdit* edDBHost = nullptr;
    TZelEdit* edDBFolder = nullptr;
    TZelEdit* edDeliveries = nullptr;
    TZelEdit* edDeliveryPricesRoundFactor = nullptr;
    TZelEdit* edSales = nullptr;
    TZelEdit* edSalePricesRoundFactor = nullptr;
    TZelCheck* cbExportDeliveryPaymentDate = nullptr;
    TZelCheck* cbxExportReimbursmentSum = nullptr;
    TZelCheck* cbExportAllSales = nullptr;
    TZelCheck* cbExportSalesWhenTicketIsPrinted = nullptr;
    TZelCheck* cbExportSalesWhenHasInvoice = nullptr;
    QToolButton* sbComputer = nullptr;
    QToolButton* sbDBDir = nullptr;
    QToolButton* sbLogin = nullptr;
    // Why an output file name is refused, right under its edit; hidden while it is accepted.
    QLabel* lblDeliveriesProblem = nullptr;
    QLabel* lblSalesProblem = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    TZelBitBtn* btnOK = nullptr;
    TZelBitBtn* btnCancel = nullptr;
    QAction* acOK = nullptr;
    QAction* acCancel = nullptr;
    TZelBrowseComputerDialog* dlgBrowsePC = nullptr;
    TZelBrowseFolderDialog* dlgBrowseFolder = nullptr;
    QFileDialog* SaveDialog = nullptr;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout (SettingsDlgLayout.cpp).
    void CreateControls();
    QGroupBox* CreateDatabaseGroup();
    QGroupBox* CreateExportDataGroup();
    QGroupBox* CreateDeliveriesGroup(QWidget* parent);
    QGroupBox* CreateSalesGroup(QWidget* parent);
    QWidget* CreateButtonPanel();
    void CreateActions();
    void CreateDialogs();
    void SetTabOrder();
    QLabel* AddFileProblemRow(QGroupBox* group, TZelEdit* edit, const char* name);
    void ShowFileProblem(QLabel* label, const QString& problem);
    void PlaceFileProblems();
    void BindHandlers();
    void TakeFailedStartLocation();

    void edDBHostValueChanged(const QVariant& newValue);
    void edDBFolderValueChanged(const QVariant& newValue);
    void sbComputerClick();
    void sbDBDirClick();
    void sbLoginClick();
    void edDeliveriesValueChanged(const QVariant& newValue);
    void edSalesValueChanged(const QVariant& newValue);
    void SpeedButton2Click();
    void SpeedButton1Click();
    void ChooseExportFile(std::string& fileName, const char* suggestedName, const QString& title);
    bool edDeliveryPricesRoundFactorKeyPress(QChar key);
    void edDeliveryPricesRoundFactorValueChanged(const QVariant& newValue);
    void edSalePricesRoundFactorValueChanged(const QVariant& newValue);
    void cbxExportReimbursmentSumValueChanged();
    void cbExportDeliveryPaymentDateClick();
    void cbExportAllSalesClick();
    void cbExportSalesWhenTicketIsPrintedClick();
    void cbExportSalesWhenHasInvoiceClick();
    void acOKExecute();
    void acCancelExecute();
    bool FormKeyDown(int key);

    // A path edit whose refusal is told under it: the group's rows below the edit, the group
    // and everything below it move down while the reason is shown.
    struct TFileProblemRow {
        QLabel* Label = nullptr;
        QGroupBox* Group = nullptr;
        QRect GroupGeometry;
        std::vector<std::pair<QWidget*, QPoint>> RowsBelow;
    };

    TMessageController& m_messages;
    std::optional<TLoginAnswer> m_login;
    std::vector<TFileProblemRow> m_fileProblemRows;
    QGroupBox* m_exportDataGroup = nullptr;
    QWidget* m_buttonPanel = nullptr;
};
