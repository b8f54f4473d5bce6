/*
 * Keeps a process-wide table of actions that only grows, for signal handlers to run. OnFatalSignal
 * publishes each new slot through the count, and RunFatalActions walks just the slots that count
 * covers. FatalSignals separately builds the signal set.
 */
#include "platform/process/fatalsignals.h"

#include <atomic>

namespace platform {
namespace {

// The registry of fatal-signal actions: a fixed table the handlers read without locks. A slot
// is filled before the count that makes it visible grows.
struct FatalEntry {
    FatalAction action;
    void* arg;
};
constexpr int kMaxFatalActions = 8;
FatalEntry fatalActions[kMaxFatalActions];
std::atomic<int> fatalActionCount{0};
// An atomic built on a lock could deadlock a handler that interrupts the lock's holder.
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

sigset_t FatalSignals() {
    static constexpr int kFatal[] = {
        SIGTERM,   SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
        SIGIO,     SIGPWR, SIGSYS, SIGTRAP, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
    };
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatal) sigaddset(&set, sig);
    // The real-time bounds can be run-time values in the C library, so they cannot join the
    // constexpr table.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
    return set;
}

// Callers must add one at a time: two concurrent calls could read the same count and fill the same
// slot.
bool OnFatalSignal(FatalAction action, void* arg) {
    const int count = fatalActionCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (fatalActions[i].action == action && fatalActions[i].arg == arg) return true;
    // Tested after the duplicate search, so adding a known action again succeeds even with all 8
    // slots taken.
    if (count == kMaxFatalActions) return false;
    fatalActions[count] = {action, arg};
    fatalActionCount.store(count + 1, std::memory_order_release);
    return true;
}

void RunFatalActions() {
    const int count = fatalActionCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) fatalActions[i].action(fatalActions[i].arg);
}

}  // namespace platform
