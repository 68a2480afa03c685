#pragma once

#include <functional>

// A wait that holds nothing to put in order and may sit in a system call that no signal ends
// (connecting to a server, opening a named pipe, reading a slow file). A termination signal
// during it, or one that came before it, ends the program at once through `end`, which must
// not return (it ends with _exit). Only while the program's watcher of termination signals
// takes part (SetWatched) does a wait end the program; without one it changes nothing.
class TAbandonableWait {
public:
    using TEnd = std::function<void(int signalNumber)>;

    explicit TAbandonableWait(TEnd end);
    ~TAbandonableWait();
    TAbandonableWait(const TAbandonableWait&) = delete;
    TAbandonableWait& operator=(const TAbandonableWait&) = delete;

    // For the watcher: whether it takes part, and the signal it received (ends the program
    // when a wait is in progress).
    static void SetWatched(bool watched);
    static void OnSignal(int signalNumber);
};
