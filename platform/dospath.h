// DOS names on the host file system: drives, backslashes and capitals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// Called once at program start: the current directory becomes the directory the program was
// started in (the test root, when the layer is rooted).
void StartProgram();
// The host directory the program was started in.
std::string StartDirectory();
// The current directory as a host path (the directory picker changes it).
std::string CurrentDirectory();
// The host path a typed name stands for, resolved against the current directory; nothing when
// it cannot name anything (an unset drive, outside the root).
std::optional<std::string> HostPath(std::string_view dosname);

}  // namespace dos
