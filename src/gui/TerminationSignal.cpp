#include "TerminationSignal.h"

#include "database/DataModule.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <mutex>
#include <unistd.h>

namespace {

// Whether the main thread waits in a connection; the lock keeps the watcher's look at it and
// the connection's start and end apart.
std::mutex g_connectLock;
bool g_connecting = false;
bool g_watched = false;

// Ends the dialog's own event loop, whether or not it accepts being closed.
void Dismiss(QDialog* dialog)
{
    QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Rejected); });
}

void DismissOpenDialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            Dismiss(dialog);
}

} // namespace

TTerminationSignal::TTerminationSignal(QObject* parent)
    : QObject(parent),
      m_signals([this](int) { OnSignal(this); })
{
    const std::lock_guard lock(g_connectLock);
    g_watched = true;
}

TTerminationSignal::~TTerminationSignal()
{
    const std::lock_guard lock(g_connectLock);
    g_watched = false;
}

void TTerminationSignal::OnSignal(TTerminationSignal* self)
{
    {
        const std::lock_guard lock(g_connectLock);
        if (g_connecting)
            ::_exit(0);
    }
    TDM::DropAttachment();
    QMetaObject::invokeMethod(self, [self] { self->Terminate(); }, Qt::QueuedConnection);
}

bool TTerminationSignal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            Dismiss(dialog);
    return false;
}

void TTerminationSignal::Terminate()
{
    if (!m_ending) {
        m_ending = true;
        QApplication::instance()->installEventFilter(this);
    }
    DismissOpenDialogs();
    QApplication::closeAllWindows();
    QApplication::quit();
}

TAbandonableConnect::TAbandonableConnect()
{
    const std::lock_guard lock(g_connectLock);
    if (!g_watched)
        return;
    if (TTerminationSignals::Received())
        ::_exit(0);
    g_connecting = true;
}

TAbandonableConnect::~TAbandonableConnect()
{
    const std::lock_guard lock(g_connectLock);
    g_connecting = false;
}
