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
using platform::Result;
using platform::SystemError;

// Where one file of the group goes, and what stood there before.
struct Target {
    std::string path;    // the name, or (written through) what a link at the name points to
    std::string folder;  // the folder of path, where the temporary and the old file are kept
    bool existed = false;
    std::string temp;          // the new content, until it is placed
    std::string aside;         // the replaced file, kept until the whole group is in place
    bool asideLinked = false;  // aside is a second link: the name still held the old file
    bool placed = false;       // renamed into place
};

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Checks one name: the error number when it may not be written, and for a link to nothing
// what it is.
Result<void> Prepare(const std::string& dir, const GroupFile& file, const GroupWrite& how,
                     Target& target) {
    if (file.name.empty() || file.name.find('/') != std::string::npos || file.name == "." ||
        file.name == "..")
        return SystemError(EINVAL);
    target.path = dir + "/" + file.name;
    target.folder = dir;
    struct stat st;
    if (lstat(target.path.c_str(), &st) != 0)
        return errno == ENOENT ? Result<void>() : SystemError(errno);
    if (!how.replace) return SystemError(EEXIST);
    if (S_ISLNK(st.st_mode)) {
        if (!how.throughLinks) return SystemError(ELOOP);
        if (stat(target.path.c_str(), &st) != 0) {
            const int e = errno;
            if (e == ENOENT) {
                std::string to(PATH_MAX, '\0');
                const ssize_t n = readlink(target.path.c_str(), to.data(), to.size());
                to.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
                return platform::Error{
                    e, "a link to " + platform::Quoted(to) + ", which does not exist"};
            }
            return SystemError(e);
        }
        char real[PATH_MAX];
        if (!realpath(target.path.c_str(), real)) return SystemError(errno);
        target.path = real;
        target.folder = FolderOf(target.path);
    }
    if (auto replaceable = host::MayReplace(target.path, st); !replaceable) return replaceable;
    target.existed = true;
    return {};
}

// Makes, fills and closes the temporary file beside the target, keeping the mode it replaces;
// the group syncs it.
int WriteTemporary(Files& layer, const GroupFile& file, Target& target) {
    auto writer = FileWriter::Open(layer, target.path, {.groupSyncs = true});
    if (!writer) return writer.Error().code;
    if (auto written = writer.Value()->Write(file.bytes); !written) return written.Error().code;
    if (auto closed = writer.Value()->Close(); !closed) return closed.Error().code;
    target.temp = writer.Value()->TakeTemporary();
    return 0;
}

// Keeps the file to be replaced under a name of its own: a second link where the file system
// has them (the name never stands empty), else the file itself moved aside.
int PutAside(Files& layer, Target& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        target.aside = layer.FreshName(target.folder, "old");
        if (::link(target.path.c_str(), target.aside.c_str()) == 0) {
            target.asideLinked = true;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (::rename(target.path.c_str(), target.aside.c_str()) == 0) return 0;
        break;
    }
    const int e = errno;
    target.aside.clear();
    return e;
}

// Renames the temporary file to the name: over the file put aside when one is replaced, else
// never over an entry that appeared meanwhile (the rename is refused then).
int Place(Files& layer, Target& target) {
    if (target.existed) {
        if (int e = PutAside(layer, target)) return e;
        if (::rename(target.temp.c_str(), target.path.c_str()) != 0) return errno;
    } else if (renameat2(AT_FDCWD, target.temp.c_str(), AT_FDCWD, target.path.c_str(),
                         RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without the no-replace rename: a hard link refuses an existing name too.
        if (::link(target.temp.c_str(), target.path.c_str()) != 0) return errno;
        ::unlink(target.temp.c_str());
    }
    target.temp.clear();
    target.placed = true;
    return 0;
}

// Takes back everything the group did, newest first.
void Undo(std::vector<Target>& targets) {
    SignalsHeld held;
    for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
        if (!t->temp.empty()) ::unlink(t->temp.c_str());
        if (!t->aside.empty()) {
            if (t->placed || !t->asideLinked)
                ::rename(t->aside.c_str(), t->path.c_str());
            else
                ::unlink(t->aside.c_str());
        } else if (t->placed && !t->existed) {
            ::unlink(t->path.c_str());
        }
    }
}

// One flush per file system that the group touched.
int FlushFolders(const std::vector<Target>& targets) {
    std::set<std::string> folders;
    for (const Target& t : targets) folders.insert(t.folder);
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

}  // namespace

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
    auto stopped = [&how] { return how.stopped && how.stopped(); };
    const auto fault = [](std::string name, int e) {
        platform::Error error = SystemError(e);
        error.file = std::move(name);
        return error;
    };
    std::vector<Target> targets(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (stopped()) return fault("", EINTR);
        if (Result<void> prepared = Prepare(dir, files[i], how, targets[i]); !prepared) {
            platform::Error error = prepared.Error();
            error.file = files[i].name;
            return error;
        }
    }
    // Each step of each file, then the flush; a stop is looked for before each.
    auto fail = [&](std::string name, int e) {
        Undo(targets);
        return fault(std::move(name), e);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (stopped()) return fail("", EINTR);
        if (int e = WriteTemporary(layer, files[i], targets[i])) return fail(files[i].name, e);
    }
    // The new contents are on disk before any name is given one, the renames after.
    if (int e = FlushFolders(targets)) return fail("", e);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (stopped()) return fail("", EINTR);
        if (int e = Place(layer, targets[i])) return fail(files[i].name, e);
    }
    if (int e = FlushFolders(targets)) return fail("", e);
    if (stopped()) return fail("", EINTR);
    // The group is in place: the replaced files go.
    for (const Target& t : targets)
        if (!t.aside.empty()) ::unlink(t.aside.c_str());
    return {};
}

bool IsSymbolicLink(const std::string& hostpath) {
    struct stat st;
    return lstat(hostpath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace dos
