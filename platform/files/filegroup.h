// Whole files for the command-line tools: listing a folder, and writing a group of files into
// a folder so that every one of them is whole or absent.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dos {

// The names in a host folder, "." and ".." left out; nothing (err set) when it cannot be read.
std::optional<std::vector<std::string>> FolderNames(const std::string& hostDir, int& err);

struct GroupFile {
    std::string name;   // a name inside the folder, no separator
    std::string bytes;  // the whole content
};

struct GroupFault {
    std::string name;  // the file it happened to (empty: the folder itself)
    int err = 0;
};

// Writes every file into the host folder dir. Each goes to a temporary file beside its name,
// is closed and renamed over the name, so a name never holds a half-written file; the folder is
// flushed to disk once after the last rename. An existing name is refused (EEXIST) unless
// replace is set; also then refused: a directory (EISDIR), anything else that is not a regular
// file or a link to one (EINVAL), a file that may not be written (EACCES). A link to a file is
// written through, and a replaced file keeps its permission bits. Every name is checked before
// anything is written; when a step fails, the temporary files go and the names this call had
// newly made are removed again.
std::optional<GroupFault> WriteFileGroup(const std::string& dir, const std::vector<GroupFile>& files,
                                         bool replace);

}  // namespace dos
