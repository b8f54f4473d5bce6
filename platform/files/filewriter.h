// The one way a file is written: a stream of bytes kept only when it is committed. A regular
// file is replaced whole (a temporary file in the same folder, the old mode kept, written,
// synced, renamed over the name); anything else (a device, a FIFO, /dev/stdout, /dev/null) is
// written as it stands.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/bytesink.h"
#include "platform/files/dospath.h"
#include "platform/files/fd.h"
#include "platform/process/error.h"

namespace dos {

// How a FileWriter treats a link at the name.
struct FileWrite {
    // True: the file the link points to is written (an output file the user named). False: a
    // link at the name is refused (ELOOP), as in a shared folder anyone may plant one.
    bool throughLinks = false;
    // True: the file is one of a group put in place together by FileWriter::CommitAll, which
    // syncs each file system once before the renames; Close leaves the syncing to it.
    bool groupSyncs = false;
};

// "FILE: cannot be written (why)", the name quoted.
std::string CannotWrite(const std::string& path, const std::string& why);

// One file written through a temporary beside it. The errors carry the error number, the path
// named, and as their words CannotWrite of the path and the error's words (or, for a link to
// nothing, what the link names).
class FileWriter final : public platform::ByteSink {
public:
    // Refused before anything is made: a folder (EISDIR, also a name ending in "/"), a socket
    // (EINVAL), a file that may not be written (EACCES), a link where how refuses one. The
    // temporary and its name come from layer, whose faults are asked at each step.
    static platform::Result<std::unique_ptr<FileWriter>> Open(Files& layer, const std::string& path,
                                                              FileWrite how = {});
    // An uncommitted temporary file goes.
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    platform::Result<void> Write(std::string_view bytes) override;
    // Writes out what is held, syncs (unless the group syncs) and closes: the bytes are on
    // disk, not yet in place.
    platform::Result<void> Close();
    // Close, then the rename over the name and the folder synced.
    platform::Result<void> Commit() override;
    // Commits the writers together: each closed, the file systems of those whose group syncs
    // synced once each, then each renamed over its name and the folders synced, so that no
    // name is given a file before its bytes are on disk. The first fault stops it.
    static platform::Result<void> CommitAll(std::span<FileWriter* const> writers);
    // The file the bytes are for (where a link at the name was followed: its target).
    const std::string& Path() const { return path_; }
    // The closed temporary file, handed to a caller that puts it in place itself (a group of
    // files renamed together); this writer no longer removes it. Empty when written in place.
    std::string TakeTemporary();

private:
    FileWriter(Files& layer, std::string path, std::string temp, platform::Fd fd, bool groupSyncs)
        : layer_(layer),
          path_(std::move(path)),
          temp_(std::move(temp)),
          fd_(std::move(fd)),
          groupSyncs_(groupSyncs) {}
    platform::Result<void> Flush();
    platform::Result<void> Rename();
    platform::Error Fault(int err) const;

    Files& layer_;
    std::string path_, temp_;  // temp_ empty: written in place
    platform::Fd fd_;
    std::string pending_;  // the many small writes of a drawing go out together
    int err_ = 0;          // the first failure; every later step gives it again
    bool groupSyncs_;
    bool closed_ = false, placed_ = false;
};

}  // namespace dos
