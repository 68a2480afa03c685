#pragma once

#include "ZelMisc.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class TZelBitBtn;

// A small window that shows a one-line message while the program is busy, optionally with a
// progress bar below the message and a cancel button at the bottom. It never runs modally and
// never pumps messages: Repaint makes a new message visible at once.
//
// Created, it disables the program's other visible windows; destroyed, it enables them again
// and activates the window that was active before. It is a window of its own (its owner's
// disabling must not grey it), stacked above its owner, centred on it when shown, and deleted
// with it.
class TZelExecWaitForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidth = 324;
    static constexpr int MessageHeight = 70;
    static constexpr int ProgressHeight = 20;
    static constexpr int ButtonPanelHeight = 29;
    static constexpr int CancelButtonWidth = 121;
    static constexpr int CancelButtonHeight = 22;

    explicit TZelExecWaitForm(QWidget* owner = nullptr);
    ~TZelExecWaitForm() override;

    // Setting the text does not repaint; call Repaint after it.
    QString MessageText() const;
    void SetMessageText(const QString& text);
    bool ShowCancel() const { return m_showCancel; }
    void SetShowCancel(bool showCancel);
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool showProgress);
    // The cancel button has been pressed since the window was created.
    bool Cancelled() const { return m_cancelled; }

    // Arranges the panels and paints the window and its children at once.
    void Repaint();
    void ArrangePanels();

    QWidget* Owner() const { return m_owner; }
    QLabel* panMessage() const { return m_panMessage; }
    QFrame* panProgressBar() const { return m_panProgressBar; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QFrame* panButton() const { return m_panButton; }
    TZelBitBtn* btnCancel() const { return m_btnCancel; }
    bool HasBorder() const;

    TNotifyEvent OnCancel;

protected:
    // Runs each time the window becomes visible.
    virtual void DoShowing();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreatePanels();
    void FormCreate();
    void FormDestroy();
    void btnCancelClick();
    void ApplyBorder();
    void ApplyClientHeight();
    void CentreOnOwner();

    QPointer<QWidget> m_owner;
    QLabel* m_panMessage = nullptr;
    QFrame* m_panProgressBar = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QFrame* m_panButton = nullptr;
    TZelBitBtn* m_btnCancel = nullptr;
    QPointer<QWidget> m_priorActiveWindow;
    QList<QPointer<QWidget>> m_disabledWindows;
    bool m_showCancel = false;
    bool m_showProgress = false;
    bool m_cancelled = false;
};
