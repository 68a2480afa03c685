/*
 * Carries a termination signal from the watcher to an orderly end of the window program. OnSignal
 * releases a waiting main thread, drops the database attachment and queues Terminate, which
 * dismisses dialogs, closes windows and quits the event loop; ProgramExitStatus then turns the
 * signal into the status. During a connect, EndAtOnce replaces that path.
 */
#include "TerminationSignal.h"

#include "database/DataModule.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Atomic because EndLine may read it on the watcher's thread.
std::atomic<bool> g_exportInterrupted{false};

std::string EndLine(int signalNumber)
{
    const std::string what = g_exportInterrupted ? "the export was interrupted by " : "ended by ";
    return "export-kredora: " + what + SignalDescription(signalNumber) + "\n";
}

// Also from the watcher's thread, while the main thread waits in the client library.
[[noreturn]] void EndAtOnce(int signalNumber)
{
    // _exit runs no destructors and flushes no stdio buffers, hence the flush by hand. SIGTERM,
    // 15, gives status 143.
    std::fflush(stdout);
    const std::string line = EndLine(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(128 + signalNumber);
}

// Ends the dialog's own event loop, whether or not it accepts being closed.
void Dismiss(QDialog* dialog)
{
    // Posted, since on a Show event the dialog's own loop may not be running yet. A dialog
    // destroyed first cancels the timer.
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
    // Widgets belong to the main thread, so the rest is queued there.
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
    // A second signal must not install the filter again.
    if (!m_ending) {
        m_ending = true;
        QApplication::instance()->installEventFilter(this);
    }
    DismissOpenDialogs();
    QApplication::closeAllWindows();
    QApplication::quit();
}

int ProgramExitStatus(int status)
{
    const int signalNumber = TTerminationSignals::Received();
    if (signalNumber == 0)
        return status;
    std::fflush(stdout);
    const std::string line = EndLine(signalNumber);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return 128 + signalNumber;
}

void NoteInterruptedExport()
{
    g_exportInterrupted = true;
}

TAbandonableConnect::TAbandonableConnect() : m_wait([](int signalNumber) { EndAtOnce(signalNumber); }) {}
