#include "platform/process/halt.h"

#include <utility>

#include "platform/text/errortext.h"

namespace platform {

void Halt(int code, std::string report) { throw ProgramHalt{code, std::move(report)}; }

void IoErrorStop(int err) {
    if (err <= 0 || err > 255) err = 5;  // EIO when the cause gave no usable number
    throw ProgramHalt{err, "vantorel: input/output error " + std::to_string(err) + ": " +
                               ErrorText(err)};
}

}  // namespace platform
