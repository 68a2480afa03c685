#include "TerminationSignal.h"

#include "database/DataModule.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <unistd.h>

namespace {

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
      m_signals([this](int signalNumber) { OnSignal(this, signalNumber); })
{
    TAbandonableWait::SetWatched(true);
}

TTerminationSignal::~TTerminationSignal()
{
    TAbandonableWait::SetWatched(false);
}

void TTerminationSignal::OnSignal(TTerminationSignal* self, int signalNumber)
{
    TAbandonableWait::OnSignal(signalNumber);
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

TAbandonableConnect::TAbandonableConnect() : m_wait([](int) { ::_exit(0); }) {}
