// The C library's words for an error number, as every message of the program shows them.
#pragma once

#include <string>

#include "platform/process/error.h"

namespace platform {

// "No such file or directory" for ENOENT; safe to call from any thread.
std::string ErrorText(int err);

// The Error for an error number: the number and its words.
Error SystemError(int err);

}  // namespace platform
