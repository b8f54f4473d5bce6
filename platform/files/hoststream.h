// Files named on the command line read and written as `cat` and a shell's ">" do: a regular
// file, a pipe or FIFO (waiting for the other end), a character device such as /dev/null.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// A host file open for reading from its start to its end.
class HostReader {
public:
    // Opens the file without waiting: a FIFO with no writer yet opens at once, and the first
    // Read waits for one. Nothing (err set) when it cannot be opened; EISDIR for a directory.
    static std::optional<HostReader> Open(const std::string& hostpath, int& err);

    HostReader(HostReader&& other) noexcept;
    HostReader& operator=(HostReader&& other) noexcept;
    HostReader(const HostReader&) = delete;
    HostReader& operator=(const HostReader&) = delete;
    ~HostReader();

    // Appends up to max bytes to out, waiting for a writer or for data as long as it takes: the
    // number appended, 0 at the end of the file (a FIFO: its last writer has closed it), or
    // nothing with err set. A signal that has a handler ends the wait with EINTR.
    std::optional<std::size_t> Read(std::string& out, std::size_t max, int& err);

private:
    explicit HostReader(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Reads up to max bytes; when the file holds more, one byte beyond max is kept so that the
// caller can tell "more than max" from "exactly max".
std::optional<std::string> ReadHostPrefix(const std::string& hostpath, std::size_t max, int& err);

// True when the path names (through links) an existing FIFO or character device: something that
// is written to as it stands, never replaced.
bool IsHostStream(const std::string& hostpath);

// Writes all bytes to a FIFO or device, waiting for a FIFO's reader as ">" does: 0, or the host
// error number.
int WriteHostStream(const std::string& hostpath, std::string_view bytes);

}  // namespace dos
