// The signals whose default action ends the process: whoever must put something back before
// the program ends (the terminal, a printer line, a printing command) catches all of them.
#pragma once

#include <signal.h>

namespace platform {

// Every signal that ends the process by default, the real-time ones included; the profiling
// timers' signals are left to profilers.
sigset_t FatalSignals();

// Above the number of any signal of Linux: handler tables indexed by signal number.
constexpr int kMaxSignal = 128;

}  // namespace platform
