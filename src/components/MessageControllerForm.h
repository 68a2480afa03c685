#pragma once

#include "MessageController.h"

#include <QDialog>

class QAction;
class TZelStatic;

// The message box of TMessageController, built anew for each message. Escape runs CancelAction
// and closing it through the title bar ends it too, both with mrCancel.
class TTarvoMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TTarvoMessageForm(QWidget* parent = nullptr);

    QAction* CancelAction() const { return m_cancelAction; }
    TZelStatic* Message() const { return m_message; }
    void SetMessage(TZelStatic* message) { m_message = message; }
    // The button that takes the focus when the box opens.
    void SetFirstButton(QWidget* button) { m_firstButton = button; }
    int HelpContext() const { return 0; }

    void reject() override;
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* m_cancelAction = nullptr;
    TZelStatic* m_message = nullptr;
    QWidget* m_firstButton = nullptr;
};
