#pragma once

#include "FormatSettings.h"
#include "ProgressThrottle.h"
#include "export/ExportInterfaces.h"
#include "export/ExportProcessor.h"

#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class TCheckListBox;
class TRegIniFile;
class TSettingsFrm;
class TZelBitBtn;
class TZelExecWaitForm;
class TZelFormStore;
class TZelObjectComboBox;
class TZelObjectDateTimePicker;
class TZelStatusBar;
class TWaitWindowAdapter;
class TInputBlocker;

// The main window: the export period, the operations and the two type filters, the export,
// settings, information and close commands, and the progress of a running export.
class TMainFrm : public QWidget, public IExportProgress {
    Q_OBJECT
public:
    static constexpr int FormWidth = 536;
    static constexpr int FormHeight = 262;

    TMainFrm();
    ~TMainFrm() override;

    // Owned parts.
    TSettingsFrm& Settings() const { return *m_settings; }
    TZelExecWaitForm& WaitForm() const { return *m_waitForm; }
    const TFormatSettings& SavedFormatSettings() const { return m_savedFormats; }

    void UpdateCaption(const std::string& databaseName);
    void EnableByConnection();

    bool IsOperationChecked(int code) const;
    void LoadOperations(const TRegIniFile& registry);
    std::string OperationsToText() const;
    void EnsureOperationChecked();
    std::string GetExportFileName(int code) const;
    bool NeedsExportFile(int code) const;

    void ExportData();
    // False while an export runs: the window then takes no input but keeps drawing.
    bool InputEnabled() const { return !m_inputBlocker; }
    void SetInputEnabled(bool enabled);
    void ShowExportProgress(const std::string& text, int recordNumber, int recordCount) override;
    void ProcessMessages() override;

    // Handlers.
    void acExportExecute();
    void acSettingsExecute();
    void acInformationExecute();
    void acCancelExecute();
    void alMainUpdate();
    void dtpStartDateChange();
    void dtpEndDateChange();
    // Neither date after today, the end not before the start; the pickers show the result.
    void ApplyPeriodRules();
    void clbOperationsClickCheck();
    bool clbOperationsKeyPress(QChar key);
    void FormStoreRestoreSettings(TRegIniFile& registry);
    void FormStoreStoreSettings(TRegIniFile& registry);

    // Controls.
    QWidget* panMain = nullptr;
    QLabel* lblStartDate = nullptr;
    TZelObjectDateTimePicker* dtpStartDate = nullptr;
    QLabel* lbEndDate = nullptr;
    TZelObjectDateTimePicker* dtpEndDate = nullptr;
    QLabel* lblGroup = nullptr;
    TCheckListBox* clbOperations = nullptr;
    QLabel* lblDeliveryType = nullptr;
    TZelObjectComboBox* cbDeliveryType = nullptr;
    QLabel* lblSaleType = nullptr;
    TZelObjectComboBox* cbSaleType = nullptr;
    QWidget* panRight = nullptr;
    TZelBitBtn* btnExport = nullptr;
    TZelBitBtn* btnSettings = nullptr;
    TZelBitBtn* btnInfo = nullptr;
    TZelBitBtn* btnCancel = nullptr;
    TZelStatusBar* sbMain = nullptr;
    QAction* acExport = nullptr;
    QAction* acSettings = nullptr;
    QAction* acInformation = nullptr;
    QAction* acCancel = nullptr;
    TZelFormStore* FormStore = nullptr;
    std::vector<QPixmap> ilButtons;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout (MainFormLayout.cpp).
    void CreateControls();
    void CreateChoicePanel();
    void CreateButtonPanel();
    void CreateActions();
    void CreateStatusBar();
    void CreateFormStore();
    void ArrangeControls();
    // The gauge gives up width so that the counts stay whole beside the size grip.
    void FitStatusPanels();

    void FormCreate();
    void ShowUnreadableSettings() const;
    void FormDestroy();
    void FormShow();
    void ShowConnectingMessage();
    void HideConnectingMessage();
    bool CheckDatabaseVersion();
    // True when the user cancelled the run.
    bool RunExport(const std::string& deliveriesFileName, const std::string& salesFileName);
    void ShowWaitFormForExport();
    void HideWaitFormAfterExport();
    void ThrowIfExportCancelRequested() const;
    TExportOperations CheckedOperations() const;
    void DrawProgress(const std::string& text, int recordNumber, int recordCount);

    std::unique_ptr<TSettingsFrm> m_settings;
    TZelExecWaitForm* m_waitForm = nullptr;
    std::unique_ptr<TWaitWindowAdapter> m_waitWindow;
    std::unique_ptr<TInputBlocker> m_inputBlocker;
    TFormatSettings m_savedFormats;
    QString m_savedWaitMessage;
    TProgressThrottle m_progressThrottle;
    std::chrono::steady_clock::time_point m_lastMessagePump{};
    bool m_shown = false;
    bool m_exportCancelRequested = false;
};

// The process-wide main window (nullptr before it is created and after it is gone).
TMainFrm* MainFrm();
