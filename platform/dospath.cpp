/*
 * Keeps the working directory found at start and resolves relative names against that copy, so
 * StartProgram must run before the queries.
 */
#include "platform/dospath.h"

#include <unistd.h>

#include <string>

namespace dos {
namespace {
std::string startDir, currentDir;
}

void StartProgram() {
    char buf[4096];
    // A failed getcwd leaves the relative path ".".
    startDir = getcwd(buf, sizeof buf) ? buf : ".";
    currentDir = startDir;
}
std::string StartDirectory() { return startDir; }
std::string CurrentDirectory() { return currentDir; }
std::optional<std::string> HostPath(std::string_view dosname) {
    std::string n(dosname);
    if (!n.empty() && n[0] == '/') return n;
    return currentDir + "/" + n;
}

}  // namespace dos
