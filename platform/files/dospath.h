// DOS names on the host file system: drives, backslashes and capitals.
//
// The program speaks of paths as the user types them ("C:\LABEL\SMITH.LBL", "~/labels",
// "smith.lbl"): "/" and "\" both separate, a leading "~" is the home directory (if there is
// one), a leading drive letter and colon stands for the directory in VANTOREL_DRIVE_<letter>,
// and each component is matched against its directory regardless of letter case. The layer
// keeps its own current directory (the process never changes directory) and can be rooted at a
// folder, so that no typed path reaches outside it. Every file operation of the program goes
// through here.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Called once at program start: the current directory becomes the directory the program was
// started in (the test root, when the layer is rooted).
void StartProgram();
// The host directory the program was started in.
std::string StartDirectory();
// The host directory that holds the running program; empty when unknown or when the layer is
// rooted (nothing outside the root is reached then).
std::string ProgramDirectory();
// The host path a typed name stands for, resolved against the current directory; nothing when
// it cannot name anything (an unset drive, outside the root).
std::optional<std::string> HostPath(std::string_view dosname);

// An entry of the current directory named exactly as a listing gave it: no separator, drive
// or "~" is read into the name, so that every listed entry can be reached ("." and ".." are
// the directory itself and its parent). Nothing when it holds "/" or leads out of the root.
struct Entry {
    std::string_view name;
};
std::optional<std::string> HostPath(Entry entry);

// --- The names the user sees and types.

// The current directory as the program shows it and accepts it back: the host form
// ("/home/ann/labels", a closing "/" only for "/"). In a rooted layer the root is "/".
std::string CurrentPath();
// A directory for a prompt of at most maxLen characters: the home directory as "~" and, when
// still too long, its leading part cut to "...". Only for showing: never feed it back.
std::string ShownPath(std::string_view path, std::size_t maxLen);
// A directory answer completed with a closing separator: "/" appended unless the text already
// ends in "/" or "\" (empty stays empty: it names the current directory).
std::string WithClosingSeparator(std::string path);
// True when a typed name names a file and nothing more: no separator ("/" or "\\"), no drive
// colon, no NUL, so that it cannot lead out of the directory it is typed for.
bool IsBaseName(std::string_view name);
// True when name (no directory part) matches the DOS mask, letter case ignored: "*" any run of
// characters, "?" any one; "*.*" matches every name.
bool MatchMask(std::string_view mask, std::string_view name);

// --- Directory search and the current directory.

// True when a directory search for the name over all attributes finds an entry: a file, a
// directory, a link (also a dangling one). The last component may hold the wildcards * and ?.
bool Exists(std::string_view dosname);

// Makes a directory the layer's current directory; false (and nothing changes) when the name
// does not lead to a directory.
bool ChangeDirectory(std::string_view dosname);
bool ChangeDirectory(Entry entry);

struct DirEntry {
    std::string name;  // as on disk
    bool isDir = false;
};
// The entries of a directory whose names match the mask, in alphabetical order (letter case
// ignored); "." is never listed, ".." everywhere but at the root. Nothing when the directory
// cannot be read.
std::optional<std::vector<DirEntry>> ListDirectory(std::string_view dosdir, std::string_view mask);
std::optional<std::vector<DirEntry>> ListDirectory(Entry dir, std::string_view mask);

struct FileInfo {
    bool isDir = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};
// Size and date of an entry (links followed); nothing when it cannot be examined.
std::optional<FileInfo> Examine(std::string_view dosname);
std::optional<FileInfo> Examine(Entry entry);

// --- Whole-file reading and writing.

// Up to maxBytes from the start of a regular file, opened for reading only. Nothing (and err
// set to the host error number) when it cannot be opened or read or is not a regular file.
std::optional<std::string> ReadFile(std::string_view dosname, std::size_t maxBytes, int& err);
std::optional<std::string> ReadHostFile(const std::string& hostpath, std::size_t maxBytes,
                                        int& err);
// Replaces the file's content without ever losing the old one: the bytes go to a new file
// beside it, which is flushed to disk and renamed into place, keeping the old file's permission
// bits. Refused, with nothing touched: a symbolic link at the name, which is never followed
// (ELOOP), a name that two entries match in different letter case (EEXIST), a file that may not
// be written (EACCES), a directory (EISDIR), anything else that is no regular file, wildcards
// and a name without a base name such as ".LBL" (EINVAL). On failure (err set) the old file is
// as it was and no temporary file remains.
bool ReplaceFile(std::string_view dosname, std::string_view bytes, int& err);

// --- Tests.

// Roots the layer at a host folder for the lifetime of this object: "/" of typed paths is the
// folder, the program starts in start (a path inside it), and "~" is home (inside it too; empty:
// the root). Drive variables then name folders inside the root as well.
class RootScope {
public:
    explicit RootScope(const std::string& hostRoot, std::string start = "/",
                       std::string home = "");
    ~RootScope();
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;
};

// Failures a test makes the file operations meet: asked at each step of ReplaceFile and before
// each read, an error number fails that step (0 goes on).
enum class WriteStep { Create, Write, Flush, Rename };
class FileFaults {
public:
    virtual ~FileFaults() = default;
    virtual int writeFault(WriteStep step) = 0;
    virtual int readFault() = 0;
};

// Puts faults in place for the lifetime of this object; the previous ones come back after.
class FileFaultsScope {
public:
    explicit FileFaultsScope(FileFaults& f);
    ~FileFaultsScope();
    FileFaultsScope(const FileFaultsScope&) = delete;
    FileFaultsScope& operator=(const FileFaultsScope&) = delete;

private:
    FileFaults* prev_;
};

}  // namespace dos
