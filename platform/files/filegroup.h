// Whole files for the command-line tools: listing a folder, and writing a group of files into
// a folder so that every one of them is whole or absent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files/dospath.h"
#include "platform/process/error.h"

namespace dos {

// The names in a host folder, "." and ".." left out; the error when it cannot be read.
platform::Result<std::vector<std::string>> FolderNames(const std::string& hostDir);

struct GroupFile {
    std::string name;   // a name inside the folder, no separator
    std::string bytes;  // the whole content
};

// How WriteFileGroup treats the names it is given.
struct GroupWrite {
    // An existing regular file of the name is replaced; else an existing name is refused (EEXIST).
    bool replace = false;
    // A link at a name is written through to the regular file it points to (an output file the
    // user named); else a link at a name is never followed and refused (ELOOP).
    bool throughLinks = false;
    // Asked between the steps; true stops the group, which is undone (the error: EINTR).
    std::function<bool()> stopped;
};

// Writes every file into the host folder dir, all or nothing. Each goes to a temporary file
// beside its name, is closed and renamed over the name, so a name never holds a half-written
// file; its file system is synced once before the first rename and once after the last. Refused
// before anything is written: an existing name (see GroupWrite), a directory (EISDIR), anything
// else that is not a regular file (EINVAL), a file that may not be written (EACCES). A replaced
// file keeps its permission bits and stays beside its name as ".vantorel.old-*" until the whole
// group is in place. When a step fails or the group is stopped, the temporary files go, the names
// this call made are removed and the replaced files are put back, with the stop signals held off.
// The temporary and set-aside names come from layer. The error's file is the name it happened
// to (empty: the folder itself, or a stop).
platform::Result<void> WriteFileGroup(Files& layer, const std::string& dir,
                                      const std::vector<GroupFile>& files, const GroupWrite& how);

// True when the host path names a symbolic link (not followed).
bool IsSymbolicLink(const std::string& hostpath);

}  // namespace dos
