#include "platform/files/dospath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include <climits>

#include "platform/files/filewriter.h"
#include "platform/files/hostfile.h"
#include "platform/process/error.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"
#include "platform/text/localetext.h"

namespace dos {
namespace {

// The fallback is absolute because start_ and current_ are set from this value, and layer paths
// must begin with "/".
std::string HostCwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// Unsigned, so that bytes above 127 sort after ASCII whether or not plain char is signed.
unsigned char Lower(char c) { return static_cast<unsigned char>(platform::AsciiLower(c)); }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return platform::EqualsIgnoringCase(a, b);
}

// Compares letters without case, then length, so "ab" comes before "ABC". The last step keeps
// "A.LBL" and "a.lbl" from counting as equal, so a sorted listing does not depend on the order
// readdir delivers.
bool LessNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // same letters: a fixed order all the same
}

using Parts = std::vector<std::string>;

std::string Join(const Parts& parts) {
    if (parts.empty()) return "/";
    std::string s;
    for (const auto& p : parts) s += "/" + p;
    return s;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The entry of hostDir that a component names: the exact name first, else the first entry in
// name order that differs only in letter case. A typed component is in CP437 and is compared
// with the entries as the screen shows them (a name in CP437 bytes on disk matches it too).
std::optional<std::string> MatchEntry(const std::string& hostDir, const std::string& name,
                                      platform::LocaleNames* typed = nullptr) {
    struct stat st;
    std::string base = hostDir == "/" ? "" : hostDir;
    const std::optional<std::string> host = typed ? typed->ToHost(name) : name;
    if (host && lstat((base + "/" + *host).c_str(), &st) == 0) return host;
    DirHandle d(opendir(hostDir.c_str()));
    if (!d) return std::nullopt;
    std::optional<std::string> same, sameLetters;  // the first in name order of each
    while (dirent* e = readdir(d.get())) {
        std::string_view n = e->d_name;
        const std::string shown = typed ? typed->Shown(n) : std::string(n);
        if (shown == name && (!same || n < *same)) same = std::string(n);
        if (EqualNoCase(shown, name) && (!sameLetters || n < *sameLetters))
            sameLetters = std::string(n);
    }
    return same ? same : sameLetters;
}

// The parts of a layer path.
Parts Split(std::string_view layerPath) {
    // Empty pieces are dropped: "/a//b" gives a and b, and "/" gives no parts, which Join turns
    // back into "/".
    Parts parts;
    std::size_t i = 0;
    while (i < layerPath.size()) {
        std::size_t j = std::min(layerPath.find('/', i), layerPath.size());
        if (j > i) parts.emplace_back(layerPath.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// How many entries of hostDir are named name, letter case ignored.
std::size_t NoCaseMatches(const std::string& hostDir, std::string_view name) {
    DirHandle d(opendir(hostDir.c_str()));
    std::size_t count = 0;
    while (dirent* e = d ? readdir(d.get()) : nullptr)
        if (EqualNoCase(e->d_name, name)) ++count;
    return count;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Splits a typed name at its last separator (or after its drive): directory part and name.
std::pair<std::string, std::string> SplitName(std::string_view typed) {
    // The separator or colon stays with the directory part, since Resolve needs it: "C:SMITH.LBL"
    // splits into "C:" and "SMITH.LBL". A bare name gets an empty directory, which Resolve takes
    // as the current one.
    std::size_t p = typed.find_last_of("/\\");
    if (p == std::string_view::npos && typed.size() >= 2 && typed[1] == ':') p = 1;
    if (p == std::string_view::npos) return {"", std::string(typed)};
    return {std::string(typed.substr(0, p + 1)), std::string(typed.substr(p + 1))};
}

using host::Fd;
using platform::Result;
using platform::SystemError;

}  // namespace

namespace host {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Result<void> MayReplace(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return SystemError(EISDIR);
    // A device, pipe or socket under that name is no label file to replace.
    if (!S_ISREG(st.st_mode)) return SystemError(EINVAL);
    // A read-only file stays as it is: the rename would replace it all the same.
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return SystemError(EACCES);
    return {};
}

Result<Temporary> MakeTemporary(Files& files, const std::string& dir) {
    Temporary made;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        made.path = files.FreshName(dir, "tmp");
        raw = ::open(made.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) break;
    }
    if (raw < 0) return SystemError(errno);
    made.fd = Fd(raw);
    return made;
}

}  // namespace host

Files::Files(DriveFolders drives, FileFaults* faults)
    : start_(HostCwd()), drives_(std::move(drives)), faults_(faults) {
    const char* h = std::getenv("HOME");
    // A relative HOME counts as none, because home_ is used as the base of absolute layer paths.
    home_ = h && *h == '/' ? h : "";
    current_ = start_;
}

Files::Files(const Rooted& rooted, DriveFolders drives, FileFaults* faults)
    : rooted_(true), drives_(std::move(drives)), faults_(faults) {
    char buf[PATH_MAX];
    root_ = realpath(rooted.root.c_str(), buf) ? buf : rooted.root;
    // The start and home are resolved inside the root, from "/".
    current_ = start_ = home_ = "/";
    auto s = Resolve(rooted.start, true);
    start_ = s ? Join(*s) : "/";
    auto h = Resolve(rooted.home.empty() ? "/" : rooted.home, true);
    home_ = rooted.home.empty() ? "" : (h ? Join(*h) : "");
    current_ = start_;
}

std::string Files::HostOf(const std::string& layerPath) const {
    if (!rooted_) return layerPath;
    // The root is special because appending its "/" would leave a closing separator on the host
    // path.
    return layerPath == "/" ? root_ : root_ + layerPath;
}

std::string Files::HostOf(const Parts& parts) const { return HostOf(Join(parts)); }

// In a rooted layer, links must not lead out of the root: the deepest part that exists decides.
std::optional<Files::Parts> Files::InsideRoot(Parts parts) const {
    if (!rooted_) return parts;
    // Runs from the full path down to the empty prefix, which is the root itself. realpath fails
    // for a file yet to be created, so for "/labels/new.lbl" the check falls to "/labels"; the
    // first prefix that resolves settles the answer.
    for (std::size_t n = parts.size() + 1; n-- > 0;) {
        Parts prefix(parts.begin(), parts.begin() + static_cast<long>(n));
        char buf[PATH_MAX];
        if (!realpath(HostOf(prefix).c_str(), buf)) continue;
        std::string real = buf;
        const std::string& r = root_;
        // The character after the common prefix must be "/", or a root of "/srv/box" would also
        // admit "/srv/boxes". A root of "/" already ends in the separator and needs no such test.
        bool inside = real == r || (real.size() > r.size() && real.compare(0, r.size(), r) == 0 &&
                                    (r == "/" || real[r.size()] == '/'));
        if (!inside) return std::nullopt;
        break;
    }
    return parts;
}

// A typed path as the parts of a layer path; hostForm: a path in the host's charset.
std::optional<Files::Parts> Files::Resolve(std::string_view typed, bool hostForm) const {
    // A NUL would cut the host path short of what was checked.
    if (typed.find('\0') != std::string_view::npos) return std::nullopt;
    std::string t(typed);
    std::replace(t.begin(), t.end(), '\\', '/');
    std::string base;
    if (t.size() >= 2 && t[1] == ':' && platform::IsAsciiLetter(t[0])) {
        const std::string& dir =
            drives_[static_cast<std::size_t>(platform::AsciiLower(t[0]) - 'a')];
        if (dir.empty()) return std::nullopt;
        base = dir[0] == '/' ? dir : start_ + "/" + dir;
        t.erase(0, 2);
    } else if (!t.empty() && t[0] == '~' && (t.size() == 1 || t[1] == '/')) {
        // Without a home directory "~" names nothing, like an unset drive.
        if (home_.empty()) return std::nullopt;
        base = home_;
        t.erase(0, 1);
    } else if (t.empty() || t[0] != '/') {
        base = current_;
    }
    // The base is the host's already; only what was typed is in CP437.
    Parts parts;
    platform::LocaleNames names;
    for (const auto& [text, typed] :
         {std::pair{std::string_view(base), false}, std::pair{std::string_view(t), !hostForm}}) {
        for (std::string c : Split(text)) {
            if (c == ".") continue;
            if (c == "..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            if (auto m = MatchEntry(HostOf(parts), c, typed ? &names : nullptr)) {
                c = *m;
            } else if (typed) {
                // A new name is made in the locale's charset; one it cannot hold names nothing.
                auto host = names.ToHost(c);
                if (!host) return std::nullopt;
                c = std::move(*host);
            }
            parts.push_back(std::move(c));
        }
    }

    return InsideRoot(std::move(parts));
}

// An entry of the current directory, its name taken as a listing shows it: the entry whose
// shown name it is (the host form of the name first), or a new name in the host's form.
std::optional<Files::Parts> Files::ResolveEntry(std::string_view name) const {
    if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    Parts parts = Split(current_);
    if (name == "..") {
        if (!parts.empty()) parts.pop_back();
    } else if (name != ".") {
        platform::LocaleNames names;
        const std::string dir = HostOf(parts);
        std::optional<std::string> host = names.ToHost(name);
        struct stat st;
        const bool there =
            host && lstat((dir == "/" ? "/" + *host : dir + "/" + *host).c_str(), &st) == 0;
        if (!there || names.Shown(*host) != name) {
            DirHandle d(opendir(dir.c_str()));
            while (dirent* e = d ? readdir(d.get()) : nullptr)
                if (names.Shown(e->d_name) == name) {
                    host = e->d_name;
                    break;
                }
        }
        if (!host) return std::nullopt;
        parts.push_back(std::move(*host));
    }
    return InsideRoot(std::move(parts));
}

int Files::WriteFault(WriteStep step) const { return faults_ ? faults_->WriteFault(step) : 0; }

// The process number separates running programs and the counter separates calls. Two Files objects
// in one process both count from 1, so the caller still has to create the file exclusively.
std::string Files::FreshName(const std::string& dir, std::string_view kind) {
    return dir + "/.vantorel." + std::string(kind) + "-" + std::to_string(getpid()) + "-" +
           std::to_string(++tempCount_);
}

std::string WorkingDirectory() { return HostCwd(); }

std::string Files::StartDirectory() const { return HostOf(start_); }

std::string Files::ProgramDirectory() const {
    if (rooted_) return {};
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string Files::CurrentDirectory() const { return HostOf(current_); }

std::optional<std::string> Files::HostPath(std::string_view dosname) const {
    auto parts = Resolve(dosname);
    if (!parts) return std::nullopt;
    return HostOf(*parts);
}

std::optional<std::string> Files::HostPath(Entry entry) const {
    auto parts = ResolveEntry(entry.name);
    if (!parts) return std::nullopt;
    return HostOf(*parts);
}

std::string Files::CurrentPath() const { return ShownLayerPath(current_); }

std::string Files::ShownLayerPath(const std::string& layerPath) const {
    platform::LocaleNames names;
    std::string shown;
    for (const std::string& part : Split(layerPath)) shown += "/" + names.Shown(part);
    return shown.empty() ? "/" : shown;
}

std::string Files::ShownPath(std::string_view path, std::size_t maxLen) const {
    std::string s(path);
    const std::string home = home_.empty() ? home_ : ShownLayerPath(home_);
    if (!home.empty() && home != "/" &&
        (s == home ||
         (s.size() > home.size() && s.compare(0, home.size(), home) == 0 && s[home.size()] == '/')))
        s = "~" + s.substr(home.size());
    if (s.size() <= maxLen) return s;
    if (maxLen <= 3) return s.substr(s.size() - maxLen);
    std::string tail = s.substr(s.size() - (maxLen - 3));
    std::size_t slash = tail.find('/');
    if (slash != std::string::npos && slash + 1 < tail.size()) tail.erase(0, slash);
    return "..." + tail;
}

std::string WithClosingSeparator(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

bool IsBaseName(std::string_view name) {
    // The length 4 is given because the set ends in a NUL, which a plain literal would lose.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool MatchMask(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*") return true;
    // Glob matching with backtracking to the last "*".
    std::size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last "*" takes one more character and matching resumes behind it.
            // For "*.lbl" and "a.b.lbl", the first "." matches but "b" does not fit "l", so the
            // star grows until it covers "a.b".
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool Files::Exists(std::string_view dosname) const {
    auto [dir, name] = SplitName(dosname);
    if (name.empty()) return false;
    if (HasWildcards(name)) {
        // A directory that cannot be read counts as no match.
        auto list = ListDirectory(dir, name);
        return list && !list.Value().empty();
    }
    auto host = HostPath(dosname);
    struct stat st;
    return host && lstat(host->c_str(), &st) == 0;
}

namespace {

Result<FileInfo> ExamineHost(const std::optional<std::string>& host) {
    if (!host) return SystemError(ENOENT);
    struct stat st;
    if (stat(host->c_str(), &st) != 0) return SystemError(errno);
    return FileInfo{S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtime};
}

}  // namespace

bool Files::ChangeTo(const std::optional<Parts>& parts) {
    if (!parts) return false;
    struct stat st;
    if (stat(HostOf(*parts).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Set only after the target proved to be a directory, so a failure keeps the old one. The path
    // is stored as it was walked, with links left unresolved.
    current_ = Join(*parts);
    return true;
}

Result<std::vector<DirEntry>> Files::ListParts(const std::optional<Parts>& parts,
                                               std::string_view mask) const {
    if (!parts) return SystemError(ENOENT);
    std::string host = HostOf(*parts);
    DirHandle d(opendir(host.c_str()));
    if (!d) return SystemError(errno);
    std::string prefix = host == "/" ? "/" : host + "/";
    std::vector<DirEntry> out;
    platform::LocaleNames names;
    while (dirent* e = readdir(d.get())) {
        std::string_view n = e->d_name;
        if (n == "." || (n == ".." && parts->empty())) continue;
        DirEntry entry{names.Shown(n), e->d_type == DT_DIR};
        if (!MatchMask(mask, entry.name)) continue;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.isDir = stat((prefix + std::string(n)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return LessNoCase(a.name, b.name); });
    return out;
}

bool Files::ChangeDirectory(std::string_view dosname) { return ChangeTo(Resolve(dosname)); }
bool Files::ChangeDirectory(Entry entry) { return ChangeTo(ResolveEntry(entry.name)); }

Result<std::vector<DirEntry>> Files::ListDirectory(std::string_view dosdir,
                                                   std::string_view mask) const {
    return ListParts(Resolve(dosdir), mask);
}
Result<std::vector<DirEntry>> Files::ListDirectory(Entry dir, std::string_view mask) const {
    return ListParts(ResolveEntry(dir.name), mask);
}

Result<FileInfo> Files::Examine(std::string_view dosname) const {
    return ExamineHost(HostPath(dosname));
}
Result<FileInfo> Files::Examine(Entry entry) const { return ExamineHost(HostPath(entry)); }

Result<std::string> Files::ReadHostFile(const std::string& hostpath, std::size_t maxBytes) const {
    if (faults_) {
        if (const int fault = faults_->ReadFault()) return SystemError(fault);
    }
    // Non-blocking, so that a FIFO or device named like a label file cannot hang the program.
    Fd fd(::open(hostpath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return SystemError(errno);
    struct stat st;
    // Examines the open descriptor and not the path, so the check holds for the very file that is
    // read even if the name changes meanwhile.
    if (fstat(fd.Get(), &st) != 0) return SystemError(errno);
    if (!S_ISREG(st.st_mode)) return SystemError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // The full maxBytes is allocated before reading, so the limit also sets the memory used. A
    // longer file is cut at the limit without an error.
    std::string data(maxBytes, '\0');
    std::size_t got = 0;
    while (got < maxBytes) {
        ssize_t n = ::read(fd.Get(), data.data() + got, maxBytes - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

Result<std::string> Files::ReadFile(std::string_view dosname, std::size_t maxBytes) const {
    auto host = HostPath(dosname);
    if (!host) return SystemError(ENOENT);
    return ReadHostFile(*host, maxBytes);
}

Result<void> Files::ReplaceFile(std::string_view dosname, std::string_view bytes) {
    // A name with wildcards names no single file (Exists would match others with it), and DOS
    // makes no file of a name without a base name (".LBL").
    const std::string name = SplitName(dosname).second;
    if (HasWildcards(name) || name.empty() || name[0] == '.') return SystemError(EINVAL);
    auto host = HostPath(dosname);
    // A new name the locale's charset cannot hold is no name on the host.
    if (!host && !platform::LocaleNames().ToHost(dosname)) return SystemError(EILSEQ);
    if (!host) return SystemError(ENOENT);
    const std::string& target = *host;
    std::size_t slash = target.find_last_of('/');
    std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    struct stat st;
    const bool exists = lstat(target.c_str(), &st) == 0;
    if (exists) {
        // A link at the name is never followed: in a shared folder anyone may plant one.
        if (S_ISLNK(st.st_mode)) return SystemError(ELOOP);
        if (auto replaceable = host::MayReplace(target, st); !replaceable) return replaceable;
        // Two names that differ only in letter case: which one the user meant is unknown.
        if (NoCaseMatches(dir, target.substr(slash + 1)) > 1) return SystemError(EEXIST);
    }

    auto writer = FileWriter::Open(*this, target);
    if (!writer) return SystemError(writer.Error().code);
    if (auto written = writer.Value()->Write(bytes); !written)
        return SystemError(written.Error().code);
    if (auto committed = writer.Value()->Commit(); !committed)
        return SystemError(committed.Error().code);
    return {};
}

}  // namespace dos
