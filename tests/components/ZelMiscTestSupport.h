#pragma once

// Helpers for the component tests: an active window to move the focus in, and a recorder in
// place of the application's central error handler.
#include "ModalWatch.h"
#include "components/ZelMisc.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

inline bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

class ErrorRecorder {
public:
    ErrorRecorder()
    {
        m_previous = SetApplicationErrorHandler([this](const QString& message) { Messages << message; });
    }
    ~ErrorRecorder() { SetApplicationErrorHandler(m_previous); }

    QStringList Messages;

private:
    TApplicationErrorHandler m_previous;
};

// Runs the action on the modal window once it is shown, active and has a focus widget.
inline void WhenModalActive(std::function<void(QWidget*)> action)
{
    WatchForModal(
        []() -> QWidget* {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return nullptr;
            if (!modal->isActiveWindow() || !QApplication::focusWidget()) {
                modal->activateWindow();
                QApplication::setActiveWindow(modal);
                return nullptr;
            }
            return modal;
        },
        std::move(action), "modal window that the test answers");
}
