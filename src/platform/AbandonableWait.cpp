#include "AbandonableWait.h"

#include "TerminationSignals.h"

#include <mutex>

namespace {

// The lock keeps the watcher's look at the wait in progress and the wait's start and end apart.
std::mutex g_waitLock;
TAbandonableWait::TEnd g_end;
bool g_waiting = false;
bool g_watched = false;

} // namespace

TAbandonableWait::TAbandonableWait(TEnd end)
{
    const std::lock_guard lock(g_waitLock);
    if (!g_watched)
        return;
    if (const int signalNumber = TTerminationSignals::Received(); signalNumber != 0)
        end(signalNumber);
    g_end = std::move(end);
    g_waiting = true;
}

TAbandonableWait::~TAbandonableWait()
{
    const std::lock_guard lock(g_waitLock);
    g_waiting = false;
    g_end = nullptr;
}

void TAbandonableWait::SetWatched(bool watched)
{
    const std::lock_guard lock(g_waitLock);
    g_watched = watched;
}

void TAbandonableWait::OnSignal(int signalNumber)
{
    const std::lock_guard lock(g_waitLock);
    if (g_waiting && g_end)
        g_end(signalNumber);
}
