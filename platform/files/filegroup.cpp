#include "platform/files/filegroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include <climits>

#include "platform/files/filewriter.h"
#include "platform/files/hostfile.h"
#include "platform/process/error.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace dos {
namespace {

using host::Fd;
using host::FolderOf;
using platform::Result;
using platform::SystemError;

// Blocks the signals that end a program while it lives, so that an undo runs to its end; one
// that came meanwhile is delivered afterwards.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// A name as the group takes it: one entry of its folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The real path a link at path leads to, or its fault (for a link to nothing, what it names).
Result<std::string> LinkTarget(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT) {
            std::string to(PATH_MAX, '\0');
            const ssize_t n = readlink(path.c_str(), to.data(), to.size());
            to.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            return platform::Error{e,
                                   "a link to " + platform::Quoted(to) + ", which does not exist"};
        }
        return SystemError(e);
    }
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return SystemError(errno);
    return std::string(real);
}

// One flush per file system of the folders.
int FlushFolders(const std::set<std::string>& folders) {
    std::set<dev_t> flushed;
    for (const std::string& folder : folders) {
        Fd folderFile(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFile.Get() < 0) return errno;
        struct stat st;
        if (fstat(folderFile.Get(), &st) != 0) return errno;
        if (!flushed.insert(st.st_dev).second) continue;
        if (syncfs(folderFile.Get()) != 0) return errno;
    }
    return 0;
}

platform::Error Fault(std::string name, int e) {
    platform::Error error = SystemError(e);
    error.file = std::move(name);
    return error;
}

// Where one file of the group goes and whether a file stands there.
struct Where {
    std::string path;  // the name in dir, or (written through a link) what the link leads to
    bool existed = false;
};

// Checks one name of the folder dir: where it is written, or why it may not be.
Result<Where> Prepare(const std::string& dir, const std::string& name, const GroupWrite& how) {
    if (!IsPlainName(name)) return Fault(name, EINVAL);
    Where where{dir + "/" + name};
    struct stat st;
    if (lstat(where.path.c_str(), &st) != 0)
        return errno == ENOENT ? Result<Where>(where) : Fault(name, errno);
    if (!how.replace) return Fault(name, EEXIST);
    if (S_ISLNK(st.st_mode)) {
        if (!how.throughLinks) return Fault(name, ELOOP);
        auto real = LinkTarget(where.path);
        if (!real) {
            platform::Error error = real.Error();
            error.file = name;
            return error;
        }
        where.path = std::move(real).Value();
        if (stat(where.path.c_str(), &st) != 0) return Fault(name, errno);
    }
    if (auto replaceable = host::MayReplace(where.path, st); !replaceable)
        return Fault(name, replaceable.Error().code);
    where.existed = true;
    return where;
}

}  // namespace

// One file of the group, kept small, as a group may hold a great many: its new content waits
// in the group's folder under its name, and the file it replaces under "old/" and its name.
struct FileGroupWriter::Target {
    std::string name;
    std::string linked;        // what a link at the name leads to; empty: dir/name
    bool existed = false;      // a file is replaced
    bool aside = false;        // the replaced file waits in the group's folder
    bool asideLinked = false;  // as a second link: the name still holds it
    bool placed = false;       // renamed into place
};

FileGroupWriter::FileGroupWriter(Files& layer, std::string dir, GroupWrite how)
    : layer_(layer), dir_(std::move(dir)), how_(std::move(how)) {}

FileGroupWriter::~FileGroupWriter() {
    if (!done_) Undo();
}

bool FileGroupWriter::Stopped() const { return how_.stopped && how_.stopped(); }

Result<void> FileGroupWriter::Check(const std::string& name) const {
    if (Stopped()) return Fault("", EINTR);
    auto where = Prepare(dir_, name, how_);
    if (!where) return where.Error();
    return {};
}

Result<void> FileGroupWriter::Fail(std::string name, int err) {
    Undo();
    return Fault(std::move(name), err);
}

Result<void> FileGroupWriter::Add(const std::string& name, std::string_view bytes) {
    if (done_) return Fault(name, EINVAL);
    if (Stopped()) return Fail("", EINTR);
    auto where = Prepare(dir_, name, how_);
    if (!where) {
        Undo();
        return where.Error();
    }
    if (stage_.empty()) {
        std::string stage = layer_.FreshName(dir_, "tmp");
        if (::mkdir(stage.c_str(), 0700) != 0) return Fail(name, errno);
        stage_ = std::move(stage);
    }
    Target target;
    target.name = name;
    if (where.Value().path != dir_ + "/" + name) target.linked = where.Value().path;
    target.existed = where.Value().existed;
    // Written beside its name, where a replaced file's mode is kept, then moved into the
    // group's folder; Commit syncs it.
    auto writer = FileWriter::Open(layer_, where.Value().path, {.groupSyncs = true});
    if (!writer) return Fail(name, writer.Error().code);
    if (auto written = writer.Value()->Write(bytes); !written)
        return Fail(name, written.Error().code);
    if (auto closed = writer.Value()->Close(); !closed) return Fail(name, closed.Error().code);
    const std::string temp = writer.Value()->TakeTemporary();
    if (::rename(temp.c_str(), (stage_ + "/" + name).c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return Fail(name, e);
    }
    targets_.push_back(std::move(target));
    return {};
}

Result<void> FileGroupWriter::Commit() {
    if (done_) return Fault("", EINVAL);
    std::set<std::string> folders{dir_};
    for (const Target& t : targets_)
        if (!t.linked.empty()) folders.insert(FolderOf(t.linked));
    // The new contents are on disk before any name is given one, the renames after.
    if (int e = FlushFolders(folders)) return Fail("", e);
    for (Target& t : targets_) {
        if (Stopped()) return Fail("", EINTR);
        const std::string path = t.linked.empty() ? dir_ + "/" + t.name : t.linked;
        const std::string staged = stage_ + "/" + t.name;
        if (t.existed) {
            // Kept as a second link where the file system has them (the name never stands
            // empty), else the file itself moved aside.
            const std::string old = stage_ + "/old";
            if (::mkdir(old.c_str(), 0700) != 0 && errno != EEXIST) return Fail(t.name, errno);
            const std::string aside = old + "/" + t.name;
            if (::link(path.c_str(), aside.c_str()) == 0)
                t.asideLinked = true;
            else if (::rename(path.c_str(), aside.c_str()) != 0)
                return Fail(t.name, errno);
            t.aside = true;
            if (::rename(staged.c_str(), path.c_str()) != 0) return Fail(t.name, errno);
        } else if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
                   0) {
            if (errno != EINVAL && errno != ENOSYS) return Fail(t.name, errno);
            // A file system without the no-replace rename: a hard link refuses an existing name.
            if (::link(staged.c_str(), path.c_str()) != 0) return Fail(t.name, errno);
            ::unlink(staged.c_str());
        }
        t.placed = true;
    }
    if (int e = FlushFolders(folders)) return Fail("", e);
    if (Stopped()) return Fail("", EINTR);
    // The group is in place: the replaced files and the group's folder go.
    done_ = true;
    if (!stage_.empty()) {
        for (const Target& t : targets_)
            if (t.aside) ::unlink((stage_ + "/old/" + t.name).c_str());
        ::rmdir((stage_ + "/old").c_str());
        ::rmdir(stage_.c_str());
    }
    return {};
}

// Takes back everything the group did, newest first.
void FileGroupWriter::Undo() {
    if (done_) return;
    done_ = true;
    SignalsHeld held;
    for (auto t = targets_.rbegin(); t != targets_.rend(); ++t) {
        const std::string path = t->linked.empty() ? dir_ + "/" + t->name : t->linked;
        const std::string aside = stage_ + "/old/" + t->name;
        if (!t->placed) ::unlink((stage_ + "/" + t->name).c_str());
        if (t->aside) {
            if (t->placed || !t->asideLinked)
                ::rename(aside.c_str(), path.c_str());
            else
                ::unlink(aside.c_str());
        } else if (t->placed && !t->existed) {
            ::unlink(path.c_str());
        }
    }
    if (!stage_.empty()) {
        ::rmdir((stage_ + "/old").c_str());
        ::rmdir(stage_.c_str());
    }
}

Result<std::vector<std::string>> FolderNames(const std::string& hostDir) {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(hostDir.c_str()), closedir);
    if (!folder) return SystemError(errno);
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(folder.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) return SystemError(errno);
    return names;
}

Result<void> WriteFileGroup(Files& layer, const std::string& dir,
                            const std::vector<GroupFile>& files, const GroupWrite& how) {
    FileGroupWriter group(layer, dir, how);
    for (const GroupFile& file : files)
        if (auto checked = group.Check(file.name); !checked) return checked;
    for (const GroupFile& file : files)
        if (auto added = group.Add(file.name, file.bytes); !added) return added;
    return group.Commit();
}

bool IsSymbolicLink(const std::string& hostpath) {
    struct stat st;
    return lstat(hostpath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace dos
