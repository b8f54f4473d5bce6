#include "platform/files/hoststream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files/hostfile.h"
#include "platform/process/error.h"
#include "platform/text/errortext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"

namespace dos {

std::string CannotRead(const std::string& path, int err) {
    return platform::Quoted(path) + ": cannot be read (" + platform::ErrorText(err) + ")";
}

platform::Result<HostReader> HostReader::Open(const std::string& hostpath,
                                              std::function<bool()> stopped) {
    // Opened without waiting, so that the wait for a FIFO's writer happens in poll(), which a
    // signal always ends (an open() is restarted after a handler).
    return Checked(::open(hostpath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                   std::move(stopped));
}

platform::Result<HostReader> HostReader::OfStandardInput(std::function<bool()> stopped) {
    // A descriptor of its own, left blocking: the open file is shared with the shell, and
    // poll() comes before every read anyway.
    return Checked(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0), std::move(stopped));
}

platform::Result<HostReader> HostReader::Checked(int raw, std::function<bool()> stopped) {
    host::Fd fd(raw);
    if (fd.Get() < 0) return platform::SystemError(errno);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) return platform::SystemError(errno);
    if (S_ISDIR(st.st_mode)) return platform::SystemError(EISDIR);
    return HostReader(std::move(fd), std::move(stopped));
}

platform::Result<std::size_t> HostReader::Read(std::string& out, std::size_t max) {
    const std::size_t start = out.size();
    out.resize(start + max);
    for (;;) {
        // A FIFO that has never had a writer is not readable, so poll() waits for one; once
        // its writers are gone it reports the end. With a stop test the wait wakes now and
        // then, so that a stop noted just before poll() is not missed.
        if (stopped_ && stopped_()) {
            out.resize(start);
            return platform::SystemError(EINTR);
        }
        pollfd p{fd_.Get(), POLLIN, 0};
        int ready = ::poll(&p, 1, stopped_ ? 200 : -1);
        if (ready < 0 && errno == EINTR && stopped_) continue;
        if (ready < 0) {
            const int err = errno;
            out.resize(start);
            return platform::SystemError(err);
        }
        if (ready == 0) continue;
        ssize_t n = ::read(fd_.Get(), out.data() + start, max);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            const int err = errno;
            out.resize(start);
            return platform::SystemError(err);
        }
        out.resize(start + static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }
}

namespace {

// What a path names when it is no regular file, in a message's words.
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string Size(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    return platform::Counted(static_cast<long long>(bytes), "byte");
}

}  // namespace

platform::Result<std::string> ReadRegularFile(const std::string& hostpath, std::size_t max) {
    // Opened without waiting, so that a FIFO's open does not wait for a writer.
    host::Fd fd(::open(hostpath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return platform::SystemError(errno);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) return platform::SystemError(errno);
    if (S_ISDIR(st.st_mode)) return platform::SystemError(EISDIR);
    if (!S_ISREG(st.st_mode))
        return platform::Error{EINVAL, std::string(KindOf(st.st_mode)) + ", not a regular file"};
    const auto tooLarge = [max] { return platform::Error{EFBIG, "larger than " + Size(max)}; };
    if (static_cast<std::uint64_t>(st.st_size) > max) return tooLarge();
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t have = 0;
    // The file may grow while it is read: one byte beyond max tells that it did.
    for (;;) {
        if (have == bytes.size()) {
            if (have > max) return tooLarge();
            bytes.resize(std::min(max + 1, have * 2 + 4096));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::SystemError(errno);
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > max) return tooLarge();
    bytes.resize(have);
    return bytes;
}

bool IsHostStream(const std::string& hostpath) {
    struct stat st;
    return stat(hostpath.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace dos
