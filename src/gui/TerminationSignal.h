#pragma once

#include "platform/AbandonableWait.h"
#include "platform/TerminationSignals.h"

#include <QObject>

// Ends the window program in order (windows closed, settings written, database closed) when
// the system asks it to stop with SIGTERM, SIGINT or SIGHUP. The signals must have been
// blocked first thing in main (TTerminationSignals::BlockInProcess). The watcher drops the
// database attachment, so that a running export stops at once, and the event loop then closes
// the windows and ends. Every dialog or message box that is open then, or that opens later on
// the way out (the start-up boxes follow one another), is dismissed at once; the code behind a
// box looks at TTerminationSignals::Received before it acts on the answer.
class TTerminationSignal : public QObject {
public:
    explicit TTerminationSignal(QObject* parent = nullptr);
    ~TTerminationSignal() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Terminate();
    static void OnSignal(TTerminationSignal* self, int signalNumber);

    TTerminationSignals m_signals;
    bool m_ending = false;
};

// The exit status of the window program: 128 + the signal's number once a termination signal
// has ended it, told on standard error in one line, else `status`.
int ProgramExitStatus(int status);
// For the line of that end: an export was running and stopped unfinished.
void NoteInterruptedExport();

// The connection to the database, which the client library holds up to its connect timeout
// whatever signal comes. A signal during it ends the program at once (128 + its number, as any
// end by a signal): nothing is open that needs putting in order, so the caller stores what the
// end would store before it connects. A signal that came before ends the program on entry.
class TAbandonableConnect {
public:
    TAbandonableConnect();

private:
    TAbandonableWait m_wait;
};
