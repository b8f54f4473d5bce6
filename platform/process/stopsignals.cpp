#include "platform/process/stopsignals.h"

#include <time.h>

#include <atomic>
#include <initializer_list>

namespace platform {
namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the handlers of StopSignals use (signal state, hence plain data).
volatile sig_atomic_t caughtSignal = 0;       // the first stop signal
std::atomic<long long> caughtAtNs{0};         // when it came, set before caughtSignal
bool ours[kMaxSignal];                        // by signal number: our handler is installed
int living = 0;                               // the StopSignals alive, the outer one first
struct sigaction previousAction[kMaxSignal];  // the action it replaced
static_assert(std::atomic<long long>::is_always_lock_free);

void OnStopSignal(int sig) {
    if (caughtSignal != 0) return;
    caughtAtNs = MonotonicNs();
    caughtSignal = sig;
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
    if (living++ > 0) return;
    caughtSignal = 0;
    caughtAtNs = 0;
    const sigset_t fatal = FatalSignals();
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);  // one stop handler at a time: the first signal is the one noted
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop.sa_mask, sig);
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
    if (--living > 0) return;
    for (int sig = 1; sig < kMaxSignal; ++sig)
        if (ours[sig]) sigaction(sig, &previousAction[sig], nullptr);
}

int StopSignals::Caught() { return caughtSignal; }

bool StopSignals::CaughtFor(std::chrono::milliseconds span) {
    if (caughtSignal == 0) return false;
    return MonotonicNs() - caughtAtNs >= std::chrono::nanoseconds(span).count();
}

}  // namespace platform
