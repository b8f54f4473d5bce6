/*
 * Collects a file's bytes in a temporary beside the target and renames it over the name on commit,
 * while a FIFO or character device is written directly. Opening settles which case applies, and an
 * empty temporary name marks the direct one from then on. Writes gather in a buffer that closing
 * drains, and committing one writer is a group commit of one. The first failure after opening is
 * kept and returned by later writes and closes. A writer destroyed with its temporary neither
 * renamed nor handed over removes it.
 */
#include "platform/files/filewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include <climits>

#include "platform/files/hostfile.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace dos {

namespace {

using host::FolderOf;

// A threshold, not a cap: 65,535 held bytes wait, one more sends them all, and a larger single
// write goes out whole.
constexpr std::size_t kFlushSize = 64 * 1024;

platform::Error Refused(int err, const std::string& path, const std::string& why = {}) {
    return platform::Error{err, CannotWrite(path, why.empty() ? platform::ErrorText(err) : why),
                           path};
}

// What a link at path points to, for "a link to X, which does not exist".
std::string LinkText(const std::string& path) {
    // readlink() adds no terminator, so its count sets the length; a failed call gives an empty
    // string.
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    to.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return to;
}

}  // namespace

std::string CannotWrite(const std::string& path, const std::string& why) {
    return platform::Quoted(path) + ": cannot be written (" + why + ")";
}

platform::Result<std::unique_ptr<FileWriter>> FileWriter::Open(Files& layer,
                                                               const std::string& path,
                                                               FileWrite how) {
    if (path.empty()) return Refused(ENOENT, path);
    std::string target = path;
    struct stat st;
    bool exists = lstat(target.c_str(), &st) == 0;
    // ENOENT alone goes on, as a new file; st is then unset and may be read only when exists is
    // true.
    if (!exists && errno != ENOENT) return Refused(errno, path);
    if (exists && S_ISLNK(st.st_mode)) {
        if (!how.throughLinks) return Refused(ELOOP, path);
        if (stat(target.c_str(), &st) != 0) {
            const int e = errno;
            if (e != ENOENT) return Refused(e, path);
            return Refused(
                e, path,
                "a link to " + platform::Quoted(LinkText(path)) + ", which does not exist");
        }
        // With the link resolved, the temporary lands in the real file's folder and the rename
        // replaces that file, leaving the link itself in place.
        char real[PATH_MAX];
        if (!realpath(target.c_str(), real)) return Refused(errno, path);
        target = real;
    }
    // A name ending in a slash ("-o out/") is a folder's, or nothing's.
    if (target.back() == '/')
        return Refused(!exists ? ENOENT : S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR, path);
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // Written as ">" writes it: a FIFO waits for its reader.
        int raw = -1;
        while ((raw = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0)
            if (errno != EINTR) return Refused(errno, path);
        // The empty temporary name keeps this writer out of the syncs, the renames and the
        // destructor's unlink.
        return std::unique_ptr<FileWriter>(
            new FileWriter(layer, target, {}, platform::Fd(raw), how.groupSyncs));
    }
    if (exists)
        if (auto replaceable = host::MayReplace(target, st); !replaceable)
            return Refused(replaceable.Error().code, path);
    if (const int fault = layer.WriteFault(WriteStep::Create)) return Refused(fault, path);
    platform::Result<host::Temporary> temp = host::MakeTemporary(layer, FolderOf(target));
    if (!temp) return Refused(temp.Error().code, path);
    // From here the writer owns the temporary, so a failing return below also removes it.
    std::unique_ptr<FileWriter> writer(new FileWriter(layer, target, temp.Value().path,
                                                      std::move(temp.Value().fd), how.groupSyncs));
    // The mask drops the file type bits: 0100644 becomes 0644.
    if (exists && fchmod(writer->fd_.Get(), st.st_mode & 07777) != 0) return Refused(errno, path);
    return writer;
}

FileWriter::~FileWriter() {
    // Bytes still pending are dropped here, not written; only Close or a full buffer sends them
    // out.
    fd_.Reset();
    if (!placed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

// Names the resolved target, whereas errors from Open name the path as given.
platform::Error FileWriter::Fault(int err) const { return Refused(err, path_); }

platform::Result<void> FileWriter::Flush() {
    if (!err_ && !pending_.empty()) {
        // Zero from the layer means no fault, and only then does the real write run.
        if (!(err_ = layer_.WriteFault(WriteStep::Write)))
            err_ = platform::WriteAll(fd_.Get(), pending_);
    }
    // Cleared after a failure too, so the same bytes are never sent twice.
    pending_.clear();
    if (err_) return Fault(err_);
    return {};
}

platform::Result<void> FileWriter::Write(std::string_view bytes) {
    if (err_) return Fault(err_);
    if (closed_) return Fault(EBADF);
    pending_ += bytes;
    if (pending_.size() >= kFlushSize) return Flush();
    return {};
}

platform::Result<void> FileWriter::Close() {
    // A second Close is harmless, which lets CommitAll close writers the caller has already
    // closed.
    if (closed_ || err_)
        return err_ ? platform::Result<void>(Fault(err_)) : platform::Result<void>();
    if (auto flushed = Flush(); !flushed) return flushed;
    if (!temp_.empty() && !groupSyncs_) {
        if ((err_ = layer_.WriteFault(WriteStep::Flush)) != 0) return Fault(err_);
        if (fsync(fd_.Get()) != 0) return Fault(err_ = errno);
    }
    if ((err_ = fd_.Close()) != 0) return Fault(err_);
    closed_ = true;
    // A closed writer may be kept until its group is committed (the pages of a job): it keeps
    // no buffer.
    std::string().swap(pending_);
    return {};
}

platform::Result<void> FileWriter::Commit() {
    FileWriter* self = this;
    return CommitAll({&self, 1});
}

platform::Result<void> FileWriter::Rename() {
    if ((err_ = layer_.WriteFault(WriteStep::Rename)) != 0) return Fault(err_);
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) return Fault(err_ = errno);
    // The temporary's name is gone now, so the destructor must not unlink it.
    placed_ = true;
    return {};
}

// Works in separate passes: close all, sync, rename, then flush folders. A fault before the
// renames leaves every name untouched; one during them leaves the earlier renames standing.
platform::Result<void> FileWriter::CommitAll(std::span<FileWriter* const> writers) {
    std::vector<FileWriter*> toPlace;
    for (FileWriter* writer : writers) {
        if (auto closed = writer->Close(); !closed) return closed;
        if (!writer->placed_ && !writer->temp_.empty()) toPlace.push_back(writer);
    }
    // One sync of each file system for the files whose group syncs them.
    std::set<std::string> seen;
    std::set<dev_t> synced;
    for (FileWriter* writer : toPlace) {
        // Two filters: folder names save repeated opens, device numbers save repeated syncs. Files
        // in a, a and b on one device cost two opens and one syncfs().
        if (!writer->groupSyncs_ || !seen.insert(FolderOf(writer->temp_)).second) continue;
        platform::Fd folder(
            ::open(FolderOf(writer->temp_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!folder || fstat(folder.Get(), &st) != 0) return writer->Fault(writer->err_ = errno);
        if (!synced.insert(st.st_dev).second) continue;
        if ((writer->err_ = writer->layer_.WriteFault(WriteStep::Flush)) != 0)
            return writer->Fault(writer->err_);
        if (syncfs(folder.Get()) != 0) return writer->Fault(writer->err_ = errno);
    }
    std::set<std::string> folders;
    for (FileWriter* writer : toPlace) {
        if (auto renamed = writer->Rename(); !renamed) return renamed;
        folders.insert(FolderOf(writer->path_));
    }
    // The renames themselves are on disk once their folders are flushed.
    for (const std::string& name : folders) {
        platform::Fd folder(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder) fsync(folder.Get());
    }
    return {};
}

// Call after Close, since pending bytes are not flushed here. Setting placed_ makes the destructor
// and CommitAll pass over the file.
std::string FileWriter::TakeTemporary() {
    placed_ = true;
    return std::move(temp_);
}

}  // namespace dos
