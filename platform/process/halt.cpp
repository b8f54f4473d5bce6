/*
 * Both stops throw a ProgramHalt carrying the exit code and report.
 */
#include "platform/process/halt.h"

#include <utility>

#include "platform/process/exitcodes.h"
#include "platform/text/errortext.h"

namespace platform {

void Halt(int code, std::string report) { throw ProgramHalt{code, std::move(report)}; }

void IoErrorStop(int err) {
    // Mapped first so that report and exit code agree: 0 or 300 becomes EIO in both.
    err = ExitForIoError(err);
    throw ProgramHalt{
        err, "vantorel: input/output error " + std::to_string(err) + ": " + ErrorText(err)};
}

}  // namespace platform
