// DOS names on the host file system: drives, backslashes and capitals.
//
// The program speaks of paths as the user types them ("C:\LABEL\SMITH.LBL", "~/labels",
// "smith.lbl"): "/" and "\" both separate, a leading "~" is the home directory (if there is
// one), a leading drive letter and colon stands for the folder the settings give that drive,
// and each component is matched against its directory regardless of letter case. A Files
// object keeps its own current directory (the process never changes directory) and can be
// rooted at a folder, so that no typed path reaches outside it. Every file operation of the
// program goes through one; main makes it and passes it down.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/error.h"

namespace dos {

// An entry of the current directory named exactly as a listing gave it: no separator, drive
// or "~" is read into the name, so that every listed entry can be reached ("." and ".." are
// the directory itself and its parent). Nothing when it holds "/" or leads out of the root.
struct Entry {
    std::string_view name;
};

// Names are in CP437 above this layer, as the screen shows them and the user types them; on
// the host they are in the locale's charset. A typed name is made in the host's form (one the
// charset cannot hold names nothing), and a listed one shows in CP437, or as its bytes where
// it has no CP437 form (a name written in CP437 bytes shows as it was typed).
struct DirEntry {
    std::string name;  // as the screen shows it; an Entry of it leads back to the file
    bool isDir = false;
};

struct FileInfo {
    bool isDir = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// Failures the file operations meet on purpose (tests give them to a Files): asked at each
// step of ReplaceFile and before each read, an error number fails that step (0 goes on).
enum class WriteStep { Create, Write, Flush, Rename };
class FileFaults {
public:
    virtual ~FileFaults() = default;
    virtual int WriteFault(WriteStep step) = 0;
    virtual int ReadFault() = 0;
};

// The folders the drive letters A: to Z: stand for; empty: no such drive. A relative folder
// is taken from the start directory.
using DriveFolders = std::array<std::string, 26>;

// A layer rooted at a host folder: "/" of typed paths is the folder, the program starts in
// start (a path inside it), and "~" is home (inside it too; empty: no home directory). Drive
// folders then name folders inside the root as well.
struct Rooted {
    explicit Rooted(std::string hostRoot, std::string startPath = "/", std::string homePath = "")
        : root(std::move(hostRoot)), start(std::move(startPath)), home(std::move(homePath)) {}
    std::string root, start, home;
};

class Files {
public:
    // The host file system: the program starts in the process's working directory and "~" is
    // $HOME (no home directory when that is unset or not absolute).
    explicit Files(DriveFolders drives = {}, FileFaults* faults = nullptr);
    explicit Files(const Rooted& rooted, DriveFolders drives = {}, FileFaults* faults = nullptr);
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The host directory the program was started in.
    std::string StartDirectory() const;
    // The host directory that holds the running program; empty when unknown or when the layer
    // is rooted (nothing outside the root is reached then).
    std::string ProgramDirectory() const;
    // The current directory as a host path (the directory picker changes it).
    std::string CurrentDirectory() const;
    // The host path a typed name stands for, resolved against the current directory; nothing
    // when it cannot name anything (an unset drive, outside the root).
    std::optional<std::string> HostPath(std::string_view dosname) const;
    std::optional<std::string> HostPath(Entry entry) const;

    // --- The names the user sees and types.

    // The current directory as the program shows it and accepts it back: the host form
    // ("/home/ann/labels", a closing "/" only for "/") with its names in CP437. In a rooted
    // layer the root is "/".
    std::string CurrentPath() const;
    // A directory for a prompt of at most maxLen characters: the home directory as "~" and,
    // when still too long, its leading part cut to "...". Only for showing: never feed it back.
    std::string ShownPath(std::string_view path, std::size_t maxLen) const;

    // --- Directory search and the current directory.

    // True when a directory search for the name over all attributes finds an entry: a file, a
    // directory, a link (also a dangling one). The last component may hold the wildcards * and ?.
    bool Exists(std::string_view dosname) const;

    // Makes a directory the current directory; false (and nothing changes) when the name does
    // not lead to a directory.
    bool ChangeDirectory(std::string_view dosname);
    bool ChangeDirectory(Entry entry);

    // The entries of a directory whose names match the mask, in alphabetical order (letter
    // case ignored); "." is never listed, ".." everywhere but at the root. The error when the
    // directory cannot be read (ENOENT for a name that leads nowhere).
    platform::Result<std::vector<DirEntry>> ListDirectory(std::string_view dosdir,
                                                          std::string_view mask) const;
    platform::Result<std::vector<DirEntry>> ListDirectory(Entry dir, std::string_view mask) const;

    // Size and date of an entry (links followed); the error when it cannot be examined.
    platform::Result<FileInfo> Examine(std::string_view dosname) const;
    platform::Result<FileInfo> Examine(Entry entry) const;

    // --- Whole-file reading and writing.

    // Up to maxBytes from the start of a regular file, opened for reading only. The host's
    // error when it cannot be opened or read or is not a regular file (EISDIR, EINVAL).
    platform::Result<std::string> ReadFile(std::string_view dosname, std::size_t maxBytes) const;
    platform::Result<std::string> ReadHostFile(const std::string& hostpath,
                                               std::size_t maxBytes) const;
    // Replaces the file's content without ever losing the old one: the bytes go to a new file
    // beside it, which is flushed to disk and renamed into place, keeping the old file's
    // permission bits. Refused, with nothing touched: a symbolic link at the name, which is
    // never followed (ELOOP), a name that two entries match in different letter case (EEXIST),
    // a file that may not be written (EACCES), a directory (EISDIR), anything else that is no
    // regular file, wildcards and a name without a base name such as ".LBL" (EINVAL), a new
    // name that the locale's charset cannot hold (EILSEQ). On
    // failure the old file is as it was and no temporary file remains.
    platform::Result<void> ReplaceFile(std::string_view dosname, std::string_view bytes);

    // A name in the host folder dir that this object has not handed out before:
    // dir/.vantorel.KIND-PID-N, short so that a target name near the host's limit works too.
    // For the writers' temporary and set-aside files.
    std::string FreshName(const std::string& dir, std::string_view kind);
    // The fault the tests' FileFaults give the step of a write (0: none), for the file writer.
    int WriteFault(WriteStep step) const;

private:
    using Parts = std::vector<std::string>;
    std::string HostOf(const std::string& layerPath) const;
    std::string HostOf(const Parts& parts) const;
    std::string ShownLayerPath(const std::string& layerPath) const;
    std::optional<Parts> InsideRoot(Parts parts) const;
    std::optional<Parts> Resolve(std::string_view typed, bool hostForm = false) const;
    std::optional<Parts> ResolveEntry(std::string_view name) const;
    bool ChangeTo(const std::optional<Parts>& parts);
    platform::Result<std::vector<DirEntry>> ListParts(const std::optional<Parts>& parts,
                                                      std::string_view mask) const;

    // Paths inside the layer ("layer paths") are absolute, "/"-separated, without "." or ".."
    // and with a closing "/" only for "/". Unrooted, a layer path is the host path.
    bool rooted_ = false;
    std::string root_;  // canonical host folder of "/" when rooted
    std::string start_, home_, current_;
    DriveFolders drives_;
    FileFaults* faults_ = nullptr;
    unsigned tempCount_ = 0;
};

// The process's working directory as a host path: where the program was started, since it
// never changes directory ("/" when unknown).
std::string WorkingDirectory();

// A directory answer completed with a closing separator: "/" appended unless the text already
// ends in "/" or "\" (empty stays empty: it names the current directory).
std::string WithClosingSeparator(std::string path);
// True when a typed name names a file and nothing more: no separator ("/" or "\"), no drive
// colon, no NUL, so that it cannot lead out of the directory it is typed for.
bool IsBaseName(std::string_view name);
// True when name (no directory part) matches the DOS mask, letter case ignored: "*" any run of
// characters, "?" any one; "*.*" matches every name.
bool MatchMask(std::string_view mask, std::string_view name);

}  // namespace dos
