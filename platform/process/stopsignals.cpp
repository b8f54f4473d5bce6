#include "platform/process/stopsignals.h"

namespace platform {
namespace {

// What the handlers of StopSignals use (signal state, hence plain data).
volatile sig_atomic_t caughtSignal = 0;       // the first stop signal
volatile sig_atomic_t signalCount = 0;        // the stop signals since the start
bool ours[kMaxSignal];                        // by signal number: our handler is installed
struct sigaction previousAction[kMaxSignal];  // the action it replaced

void OnStopSignal(int sig) {
    if (caughtSignal == 0) caughtSignal = sig;
    signalCount = signalCount + 1;
}

// Runs with the other signals that end the program held back, so that it never runs twice.
void OnEndingSignal(int sig) {
    RunFatalActions();
    // The action found before (the default, a sanitizer's handler) gets the signal on return.
    sigaction(sig, &previousAction[sig], nullptr);
    raise(sig);
}

}  // namespace

StopSignals::StopSignals() {
    caughtSignal = 0;
    signalCount = 0;
    const sigset_t fatal = FatalSignals();
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;  // no restart: a sleep ends at once
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    ending.sa_mask = fatal;
    for (int sig = 1; sig < kMaxSignal; ++sig) {
        ours[sig] = false;
        struct sigaction now {};
        if (sigismember(&fatal, sig) != 1 || sigaction(sig, nullptr, &now) != 0) continue;
        if (now.sa_handler == SIG_IGN) continue;  // nohup, a background job
        const bool isStop = sig == SIGINT || sig == SIGTERM || sig == SIGHUP;
        ours[sig] = sigaction(sig, isStop ? &stop : &ending, &previousAction[sig]) == 0;
    }
}

StopSignals::~StopSignals() {
    for (int sig = 1; sig < kMaxSignal; ++sig)
        if (ours[sig]) sigaction(sig, &previousAction[sig], nullptr);
}

int StopSignals::Caught() { return caughtSignal; }

int StopSignals::Count() { return signalCount; }

}  // namespace platform
