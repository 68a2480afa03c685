#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps user input away from one window and its controls while it lives, without greying
// them: a window disabled this way still shows its status bar's progress, as a disabled
// window of the original platform did. Other windows (the wait window, message boxes) are
// not affected. Esc pressed in the window is handed to `onEscape` (when given) instead. The
// window closes all the same when a termination signal ends the program.
class TInputBlocker : public QObject {
public:
    explicit TInputBlocker(QWidget* window, std::function<void()> onEscape = {});
    ~TInputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToWindow(QObject* object) const;

    QPointer<QWidget> m_window;
    std::function<void()> m_onEscape;
};
