// Host file steps that the path layer's save and the group writer of the commands share.
// Private to platform/.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/files/dospath.h"

namespace dos::host {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Writes every byte, going on after signals: 0, or the host error number.
int WriteAll(int fd, std::string_view bytes);

// Why an existing entry (st as stat() gives it, through links) is no file to replace: EISDIR
// for a directory, EINVAL for a device, pipe or socket, EACCES for a file that may not be
// written; 0 when it may be replaced.
int ReplaceRefusal(const std::string& path, const struct stat& st);

// A new empty file with a fresh name of files' in the folder dir, made exclusively with mode
// 0666 less the umask: its descriptor and path, or a closed descriptor and err set.
Fd MakeTemporary(Files& files, const std::string& dir, std::string& path, int& err);

}  // namespace dos::host
