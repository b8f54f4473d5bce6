// Files named on the command line read as `cat` reads them: a regular file, a pipe or FIFO
// (waiting for the other end), a character device such as /dev/null; and the test for a name
// that is written as it stands (dos::FileWriter writes every file).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/fd.h"
#include "platform/process/error.h"

namespace dos {

// "FILE: cannot be read (why)", the name quoted, for a file the system refused with the error
// number err.
std::string CannotRead(const std::string& path, int err);

// A host file open for reading from its start to its end.
class HostReader {
public:
    // Opens the file without waiting: a FIFO with no writer yet opens at once, and the first
    // Read waits for one. The Error when it cannot be opened; EISDIR for a directory.
    // stopped, when given, is asked while a Read waits: true ends the wait with EINTR, and a
    // signal that it does not take for a stop goes on waiting.
    static platform::Result<HostReader> Open(const std::string& hostpath,
                                             std::function<bool()> stopped = {});
    // Standard input, read through a descriptor of its own ("-" on the command line).
    static platform::Result<HostReader> OfStandardInput(std::function<bool()> stopped = {});

    // Appends up to max bytes to out, waiting for a writer or for data as long as it takes: the
    // number appended, 0 at the end of the file (a FIFO: its last writer has closed it), or
    // the Error. A signal that has a handler ends the wait with EINTR (with a stop
    // test: only a stop does).
    platform::Result<std::size_t> Read(std::string& out, std::size_t max);

private:
    HostReader(platform::Fd fd, std::function<bool()> stopped)
        : fd_(std::move(fd)), stopped_(std::move(stopped)) {}
    static platform::Result<HostReader> Checked(int fd, std::function<bool()> stopped);
    platform::Fd fd_;
    std::function<bool()> stopped_;
};

// The whole of a regular file of at most max bytes, for the program's own files (the settings,
// the sheet templates). Anything else is refused without waiting on it: a directory (EISDIR), a
// FIFO, device or socket (EINVAL, the words say which), a file of more than max bytes (EFBIG).
platform::Result<std::string> ReadRegularFile(const std::string& hostpath, std::size_t max);

// True when the path names (through links) an existing FIFO or character device: something that
// is written to as it stands, never replaced.
bool IsHostStream(const std::string& hostpath);

}  // namespace dos
