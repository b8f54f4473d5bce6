// The C library's words for an error number, as every message of the program shows them.
#pragma once

#include <string>

namespace platform {

// "No such file or directory" for ENOENT; safe to call from any thread.
std::string ErrorText(int err);

}  // namespace platform
