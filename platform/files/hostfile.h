// Host file steps that the path layer's save and the group writer of the commands share.
// Private to platform/.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/files/fd.h"

namespace dos::host {

using platform::Fd;
using platform::WriteAll;

// Why an existing entry (st as stat() gives it, through links) is no file to replace: EISDIR
// for a directory, EINVAL for a device, pipe or socket, EACCES for a file that may not be
// written; 0 when it may be replaced.
int ReplaceRefusal(const std::string& path, const struct stat& st);

// A name in the folder dir that this process has not handed out before:
// dir/.vantorel.KIND-PID-N, short so that a target name near the host's limit works too.
std::string FreshName(const std::string& dir, std::string_view kind);

// A new empty file with a short name of its own in the folder dir, made exclusively with mode
// 0666 less the umask: its descriptor and path, or a closed descriptor and err set.
Fd MakeTemporary(const std::string& dir, std::string& path, int& err);

}  // namespace dos::host
