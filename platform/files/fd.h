// The file descriptor owner and the loop that writes all of some bytes, for every part of
// platform/ that writes through descriptors (files, printers, the terminal).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace platform {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.Release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and tells whether the close went wrong (0 or its error number).
    int Close() {
        const int f = Release();
        if (f < 0) return 0;
        return ::close(f) == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

// Writes every byte, going on after signals. When the descriptor is non-blocking and full (a
// terminal left so by another program) waits for room, up to waitMs each time (-1: without
// end). 0, or the error number: EAGAIN when the wait ran out, EIO when a write took nothing or
// the other end hung up; the descriptor then got an unknown part of the bytes.
// Async-signal-safe.
inline int WriteAll(int fd, std::string_view bytes, int waitMs = -1) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        pollfd pfd{fd, POLLOUT, 0};
        int r;
        do {
            r = poll(&pfd, 1, waitMs);
        } while (r < 0 && errno == EINTR);
        if (r < 0) return errno;
        if (r == 0) return EAGAIN;
        if (!(pfd.revents & POLLOUT)) return EIO;
    }
    return 0;
}

}  // namespace platform
