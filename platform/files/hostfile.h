// Host file steps that the path layer's save and the group writer of the commands share.
// Private to platform/.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/files/dospath.h"
#include "platform/files/fd.h"
#include "platform/process/error.h"

namespace dos::host {

using platform::Fd;
using platform::WriteAll;

// Whether an existing entry (st as stat() gives it, through links) is a file to replace;
// refused with EISDIR for a directory, EINVAL for a device, pipe or socket, EACCES for a file
// that may not be written.
platform::Result<void> MayReplace(const std::string& path, const struct stat& st);

// A new empty file with a fresh name of files' in the folder dir, made exclusively with mode
// 0666 less the umask: its descriptor and path, or the error number that refused it.
struct Temporary {
    Fd fd;
    std::string path;
};
platform::Result<Temporary> MakeTemporary(Files& files, const std::string& dir);

// The folder of a path as the host names it: "." for a bare name, "/" for one at the root.
std::string FolderOf(const std::string& path);

}  // namespace dos::host
