// Whole files for the command-line tools: listing a folder, and writing a group of files into
// a folder so that every one of them is whole or absent.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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

// A group of files written into the host folder dir one at a time and put in place together,
// all or nothing, so that a long group is never held whole. Each file is written through a
// dos::FileWriter beside its name (keeping the permission bits of a file it replaces), closed,
// and kept in a folder of the group's own in dir (".vantorel.tmp-*") until Commit renames every
// one over its name, so a name never holds a half-written file; replaced files wait there too
// until the whole group is in place; their file systems are synced once before the first
// rename and once after the last (the files are not synced one by one). Refused at a
// name: an existing name (see GroupWrite), a directory (EISDIR), anything else that is not a
// regular file (EINVAL), a file that may not be written (EACCES). When a step fails or the
// group is stopped, and when it goes out of scope uncommitted, the files it placed are removed
// and the replaced ones put back, with the stop signals held off. A link written through must
// lead to the same file system as dir (else EXDEV). The error's file is the name it happened to
// (empty: the folder itself, or a stop).
class FileGroupWriter {
public:
    FileGroupWriter(Files& layer, std::string dir, GroupWrite how);
    ~FileGroupWriter();
    FileGroupWriter(const FileGroupWriter&) = delete;
    FileGroupWriter& operator=(const FileGroupWriter&) = delete;

    // Whether name may be written, with nothing made: the checks of Add, for a caller that
    // checks every name before anything is written.
    platform::Result<void> Check(const std::string& name) const;
    // Checks name and writes bytes as its new content; after a failure the group is undone.
    platform::Result<void> Add(const std::string& name, std::string_view bytes);
    // Puts every file in place; after a failure the group is undone.
    platform::Result<void> Commit();

private:
    struct Target;
    bool Stopped() const;
    platform::Result<void> Fail(std::string name, int err);
    void Undo();

    Files& layer_;
    std::string dir_, stage_;  // stage_: the group's own folder, made with the first file
    GroupWrite how_;
    std::vector<Target> targets_;
    bool done_ = false;
};

// Writes every file into the host folder dir through a FileGroupWriter, every name checked
// before anything is written.
platform::Result<void> WriteFileGroup(Files& layer, const std::string& dir,
                                      const std::vector<GroupFile>& files, const GroupWrite& how);

// True when the host path names a symbolic link (not followed).
bool IsSymbolicLink(const std::string& hostpath);

}  // namespace dos
