#include "platform/files/filegroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "platform/files/hostfile.h"

namespace dos {
namespace {

using host::Fd;

// Where one file of the group goes, and what stood there before.
struct Target {
    std::string path;     // the name, or what a link at the name points to
    std::string folder;   // the folder of path, where the temporary file is made
    bool existed = false;
    mode_t mode = 0;      // the replaced file's permission bits
    std::string temp;     // the temporary file, once made
    bool placed = false;  // renamed into place
};

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Checks one name; the fault's err when it may not be written.
int Prepare(const std::string& dir, const GroupFile& file, bool replace, Target& target) {
    if (file.name.empty() || file.name.find('/') != std::string::npos || file.name == "." ||
        file.name == "..")
        return EINVAL;
    target.path = dir + "/" + file.name;
    struct stat st;
    if (lstat(target.path.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno;
        target.folder = dir;
        return 0;
    }
    if (!replace) return EEXIST;
    if (stat(target.path.c_str(), &st) != 0) return EINVAL;  // a dangling link
    if (int e = host::ReplaceRefusal(target.path, st)) return e;
    char real[PATH_MAX];
    if (realpath(target.path.c_str(), real)) target.path = real;
    target.folder = FolderOf(target.path);
    target.existed = true;
    target.mode = st.st_mode & 07777;
    return 0;
}

// Makes, fills and closes the temporary file beside the target.
int WriteTemporary(const GroupFile& file, Target& target) {
    int e = 0;
    Fd temp = host::MakeTemporary(target.folder, target.temp, e);
    if (temp.get() < 0) {
        target.temp.clear();
        return e;
    }
    if (target.existed && fchmod(temp.get(), target.mode) != 0) return errno;
    if ((e = host::WriteAll(temp.get(), file.bytes)) != 0) return e;
    return ::close(temp.release()) == 0 ? 0 : errno;
}

// Renames the temporary file over the name; without replace an entry that appeared meanwhile
// is kept (and the rename refused).
int Place(bool replace, Target& target) {
    if (replace) {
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

void Undo(std::vector<Target>& targets) {
    for (Target& t : targets) {
        if (!t.temp.empty()) ::unlink(t.temp.c_str());
        if (t.placed && !t.existed) ::unlink(t.path.c_str());
    }
}

// One flush per file system that the group touched.
int FlushFolders(const std::vector<Target>& targets) {
    std::set<std::string> folders;
    for (const Target& t : targets) folders.insert(t.folder);
    std::set<dev_t> flushed;
    for (const std::string& folder : folders) {
        Fd folderFile(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFile.get() < 0) return errno;
        struct stat st;
        if (fstat(folderFile.get(), &st) != 0) return errno;
        if (!flushed.insert(st.st_dev).second) continue;
        if (syncfs(folderFile.get()) != 0) return errno;
    }
    return 0;
}

}  // namespace

std::optional<std::vector<std::string>> FolderNames(const std::string& hostDir, int& err) {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(hostDir.c_str()), closedir);
    if (!folder) {
        err = errno;
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(folder.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) {
        err = errno;
        return std::nullopt;
    }
    return names;
}

std::optional<GroupFault> WriteFileGroup(const std::string& dir, const std::vector<GroupFile>& files,
                                         bool replace) {
    std::vector<Target> targets(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (int e = Prepare(dir, files[i], replace, targets[i])) return GroupFault{files[i].name, e};

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (int e = WriteTemporary(files[i], targets[i])) {
            Undo(targets);
            return GroupFault{files[i].name, e};
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (int e = Place(replace, targets[i])) {
            Undo(targets);
            return GroupFault{files[i].name, e};
        }
    }
    if (int e = FlushFolders(targets)) return GroupFault{"", e};
    return std::nullopt;
}

}  // namespace dos
