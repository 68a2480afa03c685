#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program in order (windows closed, settings written, database closed) when the
// system asks it to stop with SIGTERM, SIGINT or SIGHUP. The database client library installs
// handlers of its own for these signals that keep the process alive, so ours replace them once
// the data module has connected.
class TTerminationSignal : public QObject {
public:
    explicit TTerminationSignal(QObject* parent = nullptr);
    ~TTerminationSignal() override;

private:
    void Terminate();

    QSocketNotifier* m_notifier = nullptr;
};
