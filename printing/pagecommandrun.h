// The run of `vantorel print` on a sheet or roll: the labels measured as the files are checked,
// then drawn as the jobs come, page by page, to -o or straight into the port's document.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "printing/labelrun.h"

namespace printing {

// The run of setup's command on its sheet or roll (its pages). Made while platform::StopSignals
// lives: a stop ends the drawing and the sending, with nothing written to an -o file (standard
// output has what went before), and is told.
std::unique_ptr<LabelRun> MakePageCommandRun(const PrintSetup& setup);

// Tells on err that a stop signal (sig) ended the command, with what was done; the exit status.
int SayStopped(std::ostream& err, int sig, const std::string& done);
// What a command stopped before its output did: "nothing printed" (no output named), or
// "nothing written to OUTPUT".
std::string NothingDone(const std::string& output);

}  // namespace printing
