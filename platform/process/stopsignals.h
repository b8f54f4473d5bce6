// Stopping a command from outside: SIGINT (Ctrl+C) and SIGTERM noted rather than ending the
// program, so that a print run can stop between two writes.
#pragma once

#include <signal.h>

namespace platform {

// While it lives, SIGINT and SIGTERM are caught (unless they were ignored when it began) and
// noted for the guard; the handlers found are put back when it ends.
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
    struct sigaction previous_[2] = {};
    bool installed_[2] = {false, false};
};

}  // namespace platform
