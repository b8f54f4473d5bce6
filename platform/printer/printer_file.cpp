// A regular file, appended to by each run, or a named pipe whose reader gets the run.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/printer/printer_kinds.h"

namespace prn::detail {
namespace {

constexpr const char* kNoReader = "no program reads this named pipe";

// Free space of the file system an open file or directory lives on: out of paper when full.
PrinterStatus SpaceStatus(int fd) {
    struct statvfs vfs {};
    if (fstatvfs(fd, &vfs) != 0) return Failed(PrinterState::Fault, errno);
    const auto free = geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    return free == 0 ? Failed(PrinterState::OutOfPaper, ENOSPC) : PrinterStatus{};
}

// write() with SIGPIPE held back: a pipe whose reader went away refuses with EPIPE.
ssize_t WriteNoSigpipe(int fd, const char* p, std::size_t n) {
    sigset_t pipeSig, old;
    sigemptyset(&pipeSig);
    sigaddset(&pipeSig, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSig, &old);
    ssize_t r = ::write(fd, p, n);
    const int err = errno;
    if (r < 0 && err == EPIPE) {
        const struct timespec none {};
        while (sigtimedwait(&pipeSig, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return r;
}

// Opens a printer file for appending, without waiting: a named pipe nobody reads is a printer
// that does not respond. Writes to it do not wait either.
Fd OpenForAppend(const std::string& path, int extraFlags) {
    return Fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666));
}

// True when nobody holds the named pipe open for reading (a writer end polls as an error).
bool NoReader(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLERR);
}

// Why a named pipe cannot be opened for writing, from the error number of the open.
PrinterStatus NoFifo(int err) {
    return {PrinterState::Fault, err == ENXIO ? kNoReader : ErrorText(err)};
}

PrinterStatus ProbeFifo(HeldFifo& h, const std::string& path) {
    if (h.path != path) h = {path, Fd()};
    if (h.fd && NoReader(h.fd.Get())) h.fd.Reset();
    if (!h.fd) h.fd = OpenForAppend(path, 0);
    return h.fd ? PrinterStatus{} : NoFifo(errno);
}

// The descriptor a status test of the named pipe path left open, while someone reads it.
Fd TakeHeldFifo(HeldFifo& h, const std::string& path) {
    Fd fd = std::move(h.fd);
    const bool usable = fd && h.path == path && !NoReader(fd.Get());
    h.path.clear();
    return usable ? std::move(fd) : Fd();
}

class FileDestination final : public FdDestination {
public:
    FileDestination(std::string path, Fd fd) : FdDestination(std::move(path), std::move(fd)) {
        struct stat st {};
        fifo_ = fstat(fd_.Get(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    PrinterStatus Status() override {
        if (!fifo_) return SpaceStatus(fd_.Get());
        return fd_ || Reopen() ? PrinterStatus{} : NoFifo(errno);
    }
    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        if (!fifo_) return WriteFd(fd_.Get(), bytes, sent, wait);
        sent = 0;
        if (!fd_ && !Reopen()) return platform::SystemError(ENXIO);
        const int fd = fd_.Get();
        Result<void> sentAll = SendAll(fd, bytes, sent, wait, [fd](const char* p, std::size_t n) {
            return WriteNoSigpipe(fd, p, n);
        });
        if (!sentAll && sentAll.Error().code == EPIPE)
            fd_.Reset();  // the reader went: wait for the next one
        return sentAll;
    }

    std::string File() const override { return fifo_ ? std::string() : path_; }

private:
    bool Reopen() {
        fd_ = OpenForAppend(path_, 0);
        return static_cast<bool>(fd_);
    }
    bool fifo_ = false;
};

}  // namespace

Result<std::unique_ptr<Destination>> OpenFile(HeldFifo& held, const std::string& path) {
    Fd fd = TakeHeldFifo(held, path);
    if (!fd) fd = OpenForAppend(path, O_CREAT);
    if (!fd) return Error{errno, ErrorText(errno)};
    return std::make_unique<FileDestination>(path, std::move(fd));
}

PrinterStatus ProbeFile(HeldFifo& held, const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Failed(PrinterState::Fault, EISDIR);
        if (S_ISFIFO(st.st_mode)) return ProbeFifo(held, path);
        Fd fd = OpenForAppend(path, 0);
        return fd ? SpaceStatus(fd.Get()) : Failed(PrinterState::Fault, errno);
    }
    if (errno != ENOENT) return Failed(PrinterState::Fault, errno);
    // Not there yet: the run would create it in its directory.
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    if (dir.empty()) dir = ".";
    if (access(dir.c_str(), W_OK | X_OK) != 0) return Failed(PrinterState::Fault, errno);
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd ? SpaceStatus(fd.Get()) : Failed(PrinterState::Fault, errno);
}

}  // namespace prn::detail
