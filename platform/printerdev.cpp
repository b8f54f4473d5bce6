#include "platform/printerdev.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/dospath.h"

namespace prn {
namespace {

using Clock = std::chrono::steady_clock;

Printer* activeRun = nullptr;     // the open print run, if any
FakePrinter* fakePrinter = nullptr;

struct CachedStatus {
    bool valid = false;
    int port = 0;
    uint8_t status = 0;
    std::string why;  // the reason given with a status that is not ready
    Clock::time_point at;
};
CachedStatus cache;

constexpr int USBLP_MAJOR = 180;

std::string errorText(int err) { return std::strerror(err); }

std::chrono::milliseconds stallLimit{5000};

// Sends all of bytes with the given call on descriptor fd, which may refuse with EAGAIN when
// it is full: then waits for room until wait gives up. 0, EAGAIN or the error number; sent
// tells how many bytes went.
template <typename Send>
int writeAll(int fd, std::string_view bytes, std::size_t& sent, WriteWait& wait, Send send) {
    sent = 0;
    bool saidReady = false;
    while (sent < bytes.size()) {
        const ssize_t n = send(bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            wait.progressed();
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (wait.giveUp()) return EAGAIN;
        // A device that cannot be polled (the lp driver) always says ready: wait a little then.
        if (saidReady) usleep(20000);
        pollfd p{fd, POLLOUT, 0};
        saidReady = poll(&p, 1, 20) > 0;
    }
    return 0;
}

int writeFd(int fd, std::string_view bytes, std::size_t& sent, WriteWait& wait) {
    return writeAll(fd, bytes, sent, wait,
                    [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

// Output never waits inside a write call: a printer that takes nothing leaves the program free
// to read keys.
void noWaiting(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A status that is not ready, with the error number that tells why.
uint8_t failed(uint8_t status, int err, std::string& why) {
    why = errorText(err);
    return status;
}

// Free space of the file system an open file or directory lives on: out of paper when full.
uint8_t spaceStatus(int fd, std::string& why) {
    struct statvfs vfs {};
    if (fstatvfs(fd, &vfs) != 0) return failed(FAULT, errno, why);
    const auto free = geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    return free == 0 ? failed(PAPEROUT, ENOSPC, why) : READY;
}

// Owns a file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and tells whether the close went wrong (0 or its error number).
    int close() {
        int f = release();
        if (f < 0) return 0;
        return ::close(f) == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

// --- A character device: the lp or usblp driver, or any device without a status.

uint8_t deviceStatus(int fd, std::string& why) {
    struct stat st {};
    const bool usb = fstat(fd, &st) == 0 && major(st.st_rdev) == USBLP_MAJOR;
    int value = 0;  // old drivers fill one byte only
    if (ioctl(fd, LPGETSTATUS, &value) != 0)
        return errno == ENOTTY || errno == EINVAL ? READY : failed(FAULT, errno, why);
    return usb ? StatusFromUsb(value) : StatusFromLp(value);
}

Fd openDevice(const std::string& path, int extraFlags) {
    return Fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | extraFlags));
}

// A destination written through one descriptor, opened again by its path when it went away.
class FdDestination : public Destination {
public:
    std::string finish(bool (*)()) override {
        int err = fd_.close();
        return err ? errorText(err) : std::string();
    }
    void cancel() override { fd_.reset(); }

protected:
    FdDestination(std::string path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::string path_;
    Fd fd_;
};

class DeviceDestination final : public FdDestination {
public:
    DeviceDestination(std::string path, Fd fd) : FdDestination(std::move(path), std::move(fd)) {
        prepare();
    }
    uint8_t status(std::string& why) override {
        if (!fd_ && !reopen()) return failed(FAULT, errno, why);
        return deviceStatus(fd_.get(), why);
    }
    int write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        if (!fd_ && !reopen()) return errno ? errno : ENODEV;
        const int err = writeFd(fd_.get(), bytes, sent, wait);
        // A device that went away (unplugged) is opened again at the next write or status.
        if (err == ENODEV || err == ENXIO || err == EIO || err == EBADF) fd_.reset();
        return err;
    }

private:
    bool reopen() {
        fd_ = openDevice(path_, 0);
        if (fd_) prepare();
        return static_cast<bool>(fd_);
    }
    // Writes do not wait, and a terminal line would translate line ends: the printer gets the
    // bytes as they are.
    void prepare() {
        noWaiting(fd_.get());
        struct termios t {};
        if (isatty(fd_.get()) && tcgetattr(fd_.get(), &t) == 0 && (t.c_oflag & OPOST)) {
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(fd_.get(), TCSADRAIN, &t);
        }
    }
};

uint8_t probeDevice(const std::string& path, std::string& why) {
    Fd fd = openDevice(path, O_NONBLOCK);
    if (!fd) return failed(errno == ENOSPC ? PAPEROUT : FAULT, errno, why);
    return deviceStatus(fd.get(), why);
}

// --- A regular file, appended to by each run (or a named pipe someone reads).

// write() with SIGPIPE held back: a pipe whose reader went away refuses with EPIPE.
ssize_t writeNoSigpipe(int fd, const char* p, std::size_t n) {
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
Fd openFile(const std::string& path, int extraFlags) {
    return Fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666));
}

constexpr const char* NOREADER = "no program reads this named pipe";

// True when nobody holds the named pipe open for reading (a writer end polls as an error).
bool noReader(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLERR);
}

// A named pipe whose status was asked is held open until a run takes it: closing the only
// writer end would end a reader (cat fifo) that waits for the run.
struct HeldFifo {
    std::string path;
    Fd fd;
};

HeldFifo& heldFifo(int port) {
    static HeldFifo held[2];
    return held[port == 1 ? 0 : 1];
}

uint8_t probeFifo(int port, const std::string& path, std::string& why) {
    HeldFifo& h = heldFifo(port);
    if (h.path != path) h = {path, Fd()};
    if (h.fd && noReader(h.fd.get())) h.fd.reset();
    if (!h.fd) h.fd = openFile(path, 0);
    if (h.fd) return READY;
    why = errno == ENXIO ? NOREADER : errorText(errno);
    return FAULT;
}

// The descriptor a status test of the named pipe path left open, while someone reads it.
Fd takeHeldFifo(int port, const std::string& path) {
    HeldFifo& h = heldFifo(port);
    Fd fd = std::move(h.fd);
    const bool usable = fd && h.path == path && !noReader(fd.get());
    h.path.clear();
    return usable ? std::move(fd) : Fd();
}

class FileDestination final : public FdDestination {
public:
    FileDestination(std::string path, Fd fd) : FdDestination(std::move(path), std::move(fd)) {
        struct stat st {};
        fifo_ = fstat(fd_.get(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    uint8_t status(std::string& why) override {
        if (!fifo_) return spaceStatus(fd_.get(), why);
        if (fd_ || reopen()) return READY;
        why = errno == ENXIO ? NOREADER : errorText(errno);
        return FAULT;
    }
    int write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        if (!fifo_) return writeFd(fd_.get(), bytes, sent, wait);
        if (!fd_ && !reopen()) return ENXIO;
        const int fd = fd_.get();
        const int err = writeAll(fd, bytes, sent, wait, [fd](const char* p, std::size_t n) {
            return writeNoSigpipe(fd, p, n);
        });
        if (err == EPIPE) fd_.reset();  // the reader went: wait for the next one
        return err;
    }

private:
    bool reopen() {
        fd_ = openFile(path_, 0);
        return static_cast<bool>(fd_);
    }
    bool fifo_ = false;
};

uint8_t probeFile(int port, const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return failed(FAULT, EISDIR, why);
        if (S_ISFIFO(st.st_mode)) return probeFifo(port, path, why);
        Fd fd = openFile(path, 0);
        return fd ? spaceStatus(fd.get(), why) : failed(FAULT, errno, why);
    }
    if (errno != ENOENT) return failed(FAULT, errno, why);
    // Not there yet: the run would create it in its directory.
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    if (dir.empty()) dir = ".";
    if (access(dir.c_str(), W_OK | X_OK) != 0) return failed(FAULT, errno, why);
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd ? spaceStatus(fd.get(), why) : failed(FAULT, errno, why);
}

// --- "|command": the bytes go to the standard input of /bin/sh -c command.

// The process group of the printing command that is running, for a fatal signal to end it.
volatile sig_atomic_t runningCommandGroup = 0;

class PipeDestination final : public Destination {
public:
    static std::unique_ptr<Destination> Start(const std::string& command, std::string& reason);
    PipeDestination(pid_t pid, Fd in, Fd err) : pid_(pid), in_(std::move(in)), err_(std::move(err)) {
        runningCommandGroup = pid;
    }
    ~PipeDestination() override {
        if (!reaped_) cancel();
    }
    uint8_t status(std::string& why) override {
        if (!exited()) return READY;
        why = howItEnded();
        return FAULT;
    }
    int write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        if (!in_) return EPIPE;
        const int fd = in_.get();
        // A socket's MSG_NOSIGNAL turns a reader that went away into EPIPE, not a SIGPIPE.
        return writeAll(fd, bytes, sent, wait, [fd](const char* p, std::size_t n) {
            return ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        });
    }
    std::string finish(bool (*giveUp)()) override {
        in_.reset();  // end of input for the command
        if (!giveUp && !reaped_) reap(0);
        for (; !exited(); usleep(20000)) {
            if (giveUp()) {
                cancel();
                return "the command was ended before it had finished";
            }
        }
        if (WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0) return {};
        return howItEnded();
    }
    void cancel() override {
        in_.reset();
        if (reaped_) return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 100 && !exited(); ++i) usleep(10000);
        if (!reaped_) {
            kill(-pid_, SIGKILL);
            reap(0);
        }
    }

private:
    // How the command ended, with the last line it wrote on its standard error.
    std::string howItEnded() {
        if (WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0) return "the command has ended";
        std::string why = WIFEXITED(waitStatus_)
                              ? "the command ended with exit status " +
                                    std::to_string(WEXITSTATUS(waitStatus_))
                              : "the command was ended by signal " +
                                    std::to_string(WTERMSIG(waitStatus_));
        std::string said = lastErrorLine();
        return said.empty() ? why : why + ": " + said;
    }
    bool exited() {
        if (!reaped_) reap(WNOHANG);
        return reaped_;
    }
    void reap(int flags) {
        int st = 0;
        pid_t r;
        do r = waitpid(pid_, &st, flags);
        while (r < 0 && errno == EINTR);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            reaped_ = true;
            waitStatus_ = r == pid_ ? st : 0;
            if (runningCommandGroup == pid_) runningCommandGroup = 0;
        }
    }
    // The last line the command wrote on its standard error, cut to a screen line.
    std::string lastErrorLine() {
        if (!err_) return {};
        char buf[4096];
        off_t size = lseek(err_.get(), 0, SEEK_END);
        off_t from = size > static_cast<off_t>(sizeof buf) ? size - static_cast<off_t>(sizeof buf) : 0;
        ssize_t n = pread(err_.get(), buf, sizeof buf, from);
        if (n <= 0) return {};
        std::string text(buf, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        text = text.substr(text.find_last_of('\n') + 1);
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        return text.substr(0, 200);
    }

    pid_t pid_;
    Fd in_, err_;
    bool reaped_ = false;
    int waitStatus_ = 0;
};

std::unique_ptr<Destination> PipeDestination::Start(const std::string& command,
                                                    std::string& reason) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        reason = errorText(errno);
        return nullptr;
    }
    Fd ours(sv[0]), theirs(sv[1]);
    shutdown(ours.get(), SHUT_RD);
    Fd err(memfd_create("vantorel-printer-stderr", MFD_CLOEXEC));

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, theirs.get(), 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err)
        posix_spawn_file_actions_adddup2(&fa, err.get(), 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    // The command starts with default signal handling, nothing blocked, in a process group of
    // its own (so that ending a run ends every process of a pipeline).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);

    std::string sh = "sh", dashc = "-c", cmd = command;
    char* argv[] = {sh.data(), dashc.data(), cmd.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        reason = errorText(rc);
        return nullptr;
    }
    return std::make_unique<PipeDestination>(pid, std::move(ours), std::move(err));
}

// --- The scripted destination of the tests.

uint8_t fakeStatus() {
    FakePrinter& f = *fakePrinter;
    const std::size_t i = static_cast<std::size_t>(f.statusQueries++);
    if (f.statuses.empty()) return READY;
    return f.statuses[i < f.statuses.size() ? i : f.statuses.size() - 1];
}

class FakeDestination final : public Destination {
public:
    explicit FakeDestination(FakePrinter& f) : f_(f) {}
    uint8_t status(std::string&) override { return fakeStatus(); }
    int write(std::string_view bytes, std::size_t& sent, WriteWait&) override {
        sent = 0;
        if (f_.refusedWrites.count(++f_.writes)) {
            sent = std::min(f_.refusedTakes, bytes.size());
            f_.output.append(bytes.substr(0, sent));
            return EIO;
        }
        f_.output.append(bytes);
        sent = bytes.size();
        return 0;
    }
    std::string finish(bool (*)()) override {
        ++f_.finishes;
        return f_.finishFailure;
    }
    void cancel() override { ++f_.cancels; }

private:
    FakePrinter& f_;
};

// --- What a destination text names.

enum class Kind { Device, File, Pipe, Cups, Nothing };
struct Target {
    Kind kind;
    std::string where;  // path, command or queue; for Nothing, what is missing
};

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

Target targetOf(int port) {
    std::string d = DestinationOf(static_cast<Port>(port));
    if (d.rfind('|', 0) == 0)
        return blank(d.substr(1)) ? Target{Kind::Nothing, "no command is given"}
                                  : Target{Kind::Pipe, d.substr(1)};
    if (d.rfind("cups:", 0) == 0)
        return blank(d.substr(5)) ? Target{Kind::Nothing, "no queue is named"}
                                  : Target{Kind::Cups, d.substr(5)};
    if (d[0] != '/' && !dos::StartDirectory().empty()) d = dos::StartDirectory() + "/" + d;
    struct stat st {};
    // Nothing is ever created below /dev: a missing device stays missing.
    if (d.rfind("/dev/", 0) == 0 || (stat(d.c_str(), &st) == 0 && S_ISCHR(st.st_mode)))
        return {Kind::Device, d};
    return {Kind::File, d};
}

uint8_t probe(int port, std::string& why) {
    if (fakePrinter) return fakeStatus();
    Target t = targetOf(port);
    switch (t.kind) {
    case Kind::Device: return probeDevice(t.where, why);
    case Kind::File: return probeFile(port, t.where, why);
    case Kind::Pipe: return READY;  // the command starts with the run
    case Kind::Cups: return ProbeCups(t.where, why);
    case Kind::Nothing: why = t.where; return FAULT;
    }
    return FAULT;
}

std::unique_ptr<Destination> openTarget(int port, std::string& reason) {
    if (fakePrinter) {
        if (++fakePrinter->opens <= fakePrinter->failingOpens) {
            reason = "the printer cannot be reached";
            return nullptr;
        }
        return std::make_unique<FakeDestination>(*fakePrinter);
    }
    Target t = targetOf(port);
    switch (t.kind) {
    case Kind::Pipe: return PipeDestination::Start(t.where, reason);
    case Kind::Cups: return OpenCups(t.where, reason);
    case Kind::Nothing: reason = t.where; return nullptr;
    case Kind::Device: {
        Fd fd = openDevice(t.where, 0);
        if (!fd) {
            reason = errorText(errno);
            return nullptr;
        }
        return std::make_unique<DeviceDestination>(t.where, std::move(fd));
    }
    case Kind::File: {
        Fd fd = takeHeldFifo(port, t.where);
        if (!fd) fd = openFile(t.where, O_CREAT);
        if (!fd) {
            reason = errorText(errno);
            return nullptr;
        }
        return std::make_unique<FileDestination>(t.where, std::move(fd));
    }
    }
    return nullptr;
}

}  // namespace

uint8_t StatusFromLp(int reg) {
    // The register has the error line active low and acknowledge active low; the BIOS byte
    // turns both round and leaves bits 0 to 2 clear.
    return static_cast<uint8_t>((reg ^ (LP_PERRORP | LP_PACK)) & 0xF8);
}

uint8_t StatusFromUsb(int usb) {
    // USB printer class: 08h no error, 10h selected, 20h paper empty; there is no busy line.
    uint8_t s = NOTBUSY;
    if (!(usb & 0x08)) s |= IOERROR;
    if (usb & 0x10) s |= SELECTED;
    if (usb & 0x20) s |= NOPAPER;
    return s;
}

uint8_t StatusFromCups(int state, std::string_view reasons) {
    bool paper = false, fault = state == 5;  // stopped (paused or disabled)
    while (!reasons.empty()) {
        std::size_t comma = reasons.find(',');
        std::string_view r = reasons.substr(0, comma);
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
        if (r.rfind("media-empty", 0) == 0 || r.rfind("media-needed", 0) == 0)
            paper = true;
        else if (r.rfind("offline", 0) == 0 || r == "paused" ||
                 (r.size() > 6 && r.substr(r.size() - 6) == "-error"))
            fault = true;
    }
    if (paper) return PAPEROUT;
    return fault ? FAULT : READY;
}

std::string_view PortName(Port port) { return port == Port::Lpt1 ? "LPT1" : "LPT2"; }

std::string DestinationOf(Port which) {
    const int port = static_cast<int>(which);
    const char* env = std::getenv(port == 1 ? "VANTOREL_LPT1" : "VANTOREL_LPT2");
    if (env && *env) return env;
    const char* dev = port == 1 ? "/dev/lp0" : "/dev/lp1";
    struct stat st {};
    if (stat(dev, &st) == 0 && S_ISCHR(st.st_mode)) return dev;
    std::string dir = dos::StartDirectory();
    const char* name = port == 1 ? "LPT1.PRN" : "LPT2.PRN";
    return dir.empty() ? name : dir + "/" + name;
}

Printer::Printer(Port port, std::unique_ptr<Destination> d)
    : port_(static_cast<int>(port)), dest_(std::move(d)) {
    activeRun = this;
}

Printer::~Printer() {
    if (dest_) cancel();
}

std::unique_ptr<Printer> Printer::Open(Port which, std::string& reason) {
    const int port = static_cast<int>(which);
    std::unique_ptr<Destination> d = openTarget(port, reason);
    ForgetStatus();
    if (!d) return nullptr;
    return std::make_unique<Printer>(which, std::move(d));
}

uint8_t Printer::status(std::string& why) {
    if (!dest_) return FAULT;
    const uint8_t s = dest_->status(why);
    if (!stalled_) return s;
    if (why.empty()) why = "the printer has stopped taking bytes";
    return s | IOERROR;
}

int Printer::write(std::string_view bytes, bool (*keyWaiting)()) {
    if (!dest_) return EBADF;
    std::string all;
    if (!left_.empty()) {
        all = std::move(left_) + std::string(bytes);
        bytes = all;
    }
    left_.clear();
    WriteWait wait(keyWaiting);
    std::size_t sent = 0;
    const int err = dest_->write(bytes, sent, wait);
    if (err) left_.assign(bytes.substr(sent));
    const bool stalled = err == EAGAIN && wait.timedOut();
    // A refusal, or a change of the stall, is followed by a fresh look at the printer.
    if (err || stalled != stalled_) ForgetStatus();
    stalled_ = stalled;
    return err;
}

std::string Printer::finish(bool (*giveUp)()) {
    if (!dest_) return {};
    std::string r = dest_->finish(giveUp);
    dest_.reset();
    if (activeRun == this) activeRun = nullptr;
    ForgetStatus();
    return r;
}

void Printer::cancel() {
    if (!dest_) return;
    dest_->cancel();
    dest_.reset();
    if (activeRun == this) activeRun = nullptr;
    ForgetStatus();
}

uint8_t Status(Port which) {
    const int port = static_cast<int>(which);
    const Clock::time_point now = Clock::now();
    std::string why;
    if (fakePrinter && !fakePrinter->reuseStatus) {
        const uint8_t s = fakeStatus();
        cache = {false, port, s, s & NOPAPER ? "out of paper" : "", now};
        return s;
    }
    if (cache.valid && cache.port == port && now - cache.at < std::chrono::milliseconds(100))
        return cache.status;
    const uint8_t s =
        activeRun && activeRun->port() == which ? activeRun->status(why) : probe(port, why);
    if ((s & (IOERROR | NOPAPER)) == 0) why.clear();
    else if (why.empty() && (s & NOPAPER)) why = "out of paper";
    cache = {true, port, s, why, now};
    return s;
}

std::string Trouble(Port port) {
    return cache.port == static_cast<int>(port) ? cache.why : std::string();
}

void ForgetStatus() { cache.valid = false; }

WriteWait::WriteWait(bool (*keyWaiting)()) : keyWaiting_(keyWaiting) {}

bool WriteWait::giveUp() {
    if (keyWaiting_ && keyWaiting_()) return true;
    // The clock starts when the destination first takes nothing: a write that never waits
    // never reads it.
    const Clock::time_point now = Clock::now();
    if (!waiting_) start_ = now;
    waiting_ = true;
    timedOut_ = now - start_ >= stallLimit;
    return timedOut_;
}

void SetStallLimit(std::chrono::milliseconds limit) { stallLimit = limit; }

FakePrinterScope::FakePrinterScope(FakePrinter& f) : prev_(fakePrinter) {
    fakePrinter = &f;
    ForgetStatus();
}

FakePrinterScope::~FakePrinterScope() {
    fakePrinter = prev_;
    ForgetStatus();
}

void EndCommandFromSignal() {
    if (const pid_t group = runningCommandGroup; group > 0) kill(-group, SIGTERM);
}

}  // namespace prn
