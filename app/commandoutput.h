// What the commands say on their streams: the program's name before each message, the faults
// one a line, and standard output checked at the end.
#pragma once

#include <iosfwd>

#include "platform/process/error.h"

namespace app {

constexpr const char* kPrefix = "vantorel: ";

// Each problem on a line of its own after kPrefix.
void Report(std::ostream& err, const platform::Faults& problems);

// Standard output that could not take everything is a failure too (a full disk, a closed pipe):
// status, or kExitFailed with the reason told on err.
int Finish(std::ostream& out, std::ostream& err, int status);

}  // namespace app
