// The signals whose default action ends the process, and what is done on one before the
// program ends: whoever must put something back (a printer line, a printing command) adds an
// action, and the handlers that catch these signals (the terminal's, StopSignals') run them.
#pragma once

#include <signal.h>

namespace platform {

// Every signal that ends the process by default, the real-time ones included; the profiling
// timers' signals are left to profilers.
sigset_t FatalSignals();

// Above the number of any signal of Linux: handler tables indexed by signal number.
constexpr int kMaxSignal = 128;

// An action for a fatal signal: async-signal-safe, called with the argument it was added with.
using FatalAction = void (*)(void* arg);

// Adds action to what a fatal signal does, before the handlers are installed; an action added
// already with the same argument is not added again. False when the registry is full.
bool OnFatalSignal(FatalAction action, void* arg);
// Runs the actions added, in the order they were added (async-signal-safe).
void RunFatalActions();

}  // namespace platform
