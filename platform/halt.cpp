#include "platform/halt.h"

#include <cstring>

void HALT(int code) { throw ProgramHalt{code, {}}; }

void IOERRORSTOP(int err) {
    if (err <= 0 || err > 255) err = 5;  // EIO when the cause gave no usable number
    throw ProgramHalt{err, "Vantorel: input/output error " + std::to_string(err) + ": " +
                               std::strerror(err)};
}
