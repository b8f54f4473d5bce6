// Every exit status the program ends with, the commands' and the full screen's alike.
#pragma once

#include <cerrno>

namespace platform {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // a file or row that cannot be used, a write that failed
constexpr int kExitUsage = 2;        // a wrong command line
constexpr int kExitNotReady = 3;     // the printer stayed not ready for the whole wait
constexpr int kExitNoManual = 10;    // the manual's text file is missing
constexpr int kExitNoTerminal = 25;  // the full screen without a terminal: ENOTTY's number
static_assert(kExitNoTerminal == ENOTTY);

// An input/output error stop ends with the host error number, or EIO's when it gave none that
// fits an exit status.
constexpr int ExitForIoError(int err) { return err > 0 && err <= 255 ? err : EIO; }

// A run stopped by a signal ends as a shell reports one: 128 and the signal's number.
constexpr int ExitForSignal(int sig) { return 128 + sig; }

}  // namespace platform
