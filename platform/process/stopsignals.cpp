#include "platform/process/stopsignals.h"

#include <iterator>

namespace platform {
namespace {

// What the handlers of StopSignals note.
volatile sig_atomic_t caughtSignal = 0;  // the first one
volatile sig_atomic_t signalCount = 0;   // since the run began, or since the count was cleared

void OnStopSignal(int sig) {
    if (caughtSignal == 0) caughtSignal = sig;
    signalCount = signalCount + 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

StopSignals::StopSignals() {
    caughtSignal = 0;
    signalCount = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a sleep ends at once
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction now {};
        installed_[i] = false;
        // A signal ignored when the run began (nohup, a background job) stays ignored.
        if (sigaction(kStopSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        installed_[i] = sigaction(kStopSignals[i], &action, &previous_[i]) == 0;
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (installed_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
}

int StopSignals::Caught() { return caughtSignal; }

int StopSignals::Count() { return signalCount; }

void StopSignals::ClearCount() { signalCount = 0; }

}  // namespace platform
