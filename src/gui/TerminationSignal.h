#pragma once

#include "platform/TerminationSignals.h"

#include <QObject>

// Ends the window program in order (windows closed, settings written, database closed) when
// the system asks it to stop with SIGTERM, SIGINT or SIGHUP. The signals must have been
// blocked first thing in main (TTerminationSignals::BlockInProcess). The watcher drops the
// database attachment, so that a running export stops at once, and the event loop then closes
// the windows and ends.
class TTerminationSignal : public QObject {
public:
    explicit TTerminationSignal(QObject* parent = nullptr);

private:
    void Terminate();

    TTerminationSignals m_signals;
};
