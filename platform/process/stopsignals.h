// Stopping a command from outside: SIGINT (Ctrl+C), SIGTERM and SIGHUP noted rather than ending
// the program, so that a print run can stop between two writes and an import can be undone.
#pragma once

#include <signal.h>

namespace platform {

// While it lives, SIGINT, SIGTERM and SIGHUP are caught (unless they were ignored when it
// began) and noted for the guard; the handlers found are put back when it ends.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal caught, or 0.
    static int Caught();
    // The signals caught since the start, or since the count was last cleared.
    static int Count();
    static void ClearCount();

private:
    struct sigaction previous_[3] = {};
    bool installed_[3] = {false, false, false};
};

}  // namespace platform
