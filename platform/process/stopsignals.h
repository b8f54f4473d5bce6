// Stopping a command from outside: SIGINT (Ctrl+C), SIGTERM and SIGHUP noted rather than ending
// the program, so that a print run can stop between two writes and an import can be undone;
// every other signal that ends the program first lets the run put back what it holds.
#pragma once

#include <signal.h>

#include <chrono>

#include "platform/process/fatalsignals.h"

namespace platform {

// While it lives, SIGINT, SIGTERM and SIGHUP are caught and noted for the guard. Every other
// signal whose default ends the program runs the fatal-signal actions first (RunFatalActions:
// ends a printing command, gives a printer line its modes back), then acts as it would have
// without us. A signal
// ignored when it began stays ignored; the handlers found are put back when it ends. One made
// while another lives (a part of a command that may stop, inside the command) changes nothing:
// the outer one keeps its handlers and what it caught.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal caught, or 0.
    static int Caught();
    // True when the first signal came at least span ago.
    static bool CaughtFor(std::chrono::milliseconds span);
};

}  // namespace platform
