// A character device: the parallel-port lp driver, usblp, or any device without a status.
#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/printer/printer_kinds.h"

namespace prn {
namespace detail {
namespace {

constexpr unsigned kUsblpMajor = 180;

PrinterStatus DeviceStatus(int fd) {
    struct stat st {};
    const bool usb = fstat(fd, &st) == 0 && major(st.st_rdev) == kUsblpMajor;
    int value = 0;  // old drivers fill one byte only
    if (ioctl(fd, LPGETSTATUS, &value) != 0)
        return errno == ENOTTY || errno == EINVAL ? PrinterStatus{}
                                                  : Failed(PrinterState::Fault, errno);
    return usb ? StatusFromUsb(value) : StatusFromLp(value);
}

Fd OpenPath(const std::string& path, int extraFlags) {
    return Fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | extraFlags));
}

// The modes of the terminal line that a run changed, for the handlers of fatal signals to put
// back (signal state, hence plain data): fd is -1 while no line waits for its modes.
struct SavedLine {
    volatile sig_atomic_t fd;
    struct termios modes;
};
SavedLine savedLine{-1, {}};

// A terminal line's modes as a run found them, put back when the run ends (or is dropped).
class LineModes {
public:
    LineModes() = default;
    LineModes(const LineModes&) = delete;
    LineModes& operator=(const LineModes&) = delete;
    ~LineModes() { Restore(); }

    // Keeps the modes of fd, once per run: a line opened again keeps what was found first.
    void Keep(int fd, const struct termios& modes) {
        if (line_) return;
        line_ = Fd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!line_) return;
        modes_ = modes;
        savedLine.modes = modes;
        savedLine.fd = line_.Get();
    }
    void Restore() {
        if (!line_) return;
        savedLine.fd = -1;
        tcsetattr(line_.Get(), TCSANOW, &modes_);
        line_.Reset();
    }

private:
    Fd line_;  // a descriptor of its own: the run's may be closed and opened again
    struct termios modes_ {};
};

class DeviceDestination final : public FdDestination {
public:
    DeviceDestination(std::string path, Fd fd) : FdDestination(std::move(path), std::move(fd)) {
        Prepare();
    }
    PrinterStatus Status() override {
        if (!fd_ && !Reopen()) return Failed(PrinterState::Fault, errno);
        return DeviceStatus(fd_.Get());
    }
    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        if (!fd_ && !Reopen()) return platform::SystemError(errno ? errno : ENODEV);
        Result<void> written = WriteFd(fd_.Get(), bytes, sent, wait);
        // A device that went away (unplugged) is opened again at the next write or status.
        const int err = written ? 0 : written.Error().code;
        if (err == ENODEV || err == ENXIO || err == EIO || err == EBADF) fd_.Reset();
        return written;
    }
    // What went out went with the run's modes (a line translates as it is written): the line
    // gets its own back before it is closed. A run given up drops what the line still holds.
    Result<void> Finish(const GiveUpTest& giveUp) override {
        if (giveUp && giveUp() && fd_ && isatty(fd_.Get())) tcflush(fd_.Get(), TCOFLUSH);
        line_.Restore();
        return FdDestination::Finish(giveUp);
    }
    // Given up: what the line still holds is dropped, so that closing it does not wait.
    void Cancel() override {
        if (fd_ && isatty(fd_.Get())) tcflush(fd_.Get(), TCOFLUSH);
        line_.Restore();
        FdDestination::Cancel();
    }

private:
    bool Reopen() {
        fd_ = OpenPath(path_, 0);
        if (fd_) Prepare();
        return static_cast<bool>(fd_);
    }
    // Writes do not wait, and a terminal line would translate line ends: the printer gets the
    // bytes as they are. The line's modes come back at the end of the run.
    void Prepare() {
        NoWaiting(fd_.Get());
        struct termios t {};
        if (isatty(fd_.Get()) && tcgetattr(fd_.Get(), &t) == 0 && (t.c_oflag & OPOST)) {
            line_.Keep(fd_.Get(), t);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(fd_.Get(), TCSANOW, &t);
        }
    }

    LineModes line_;
};

}  // namespace

Result<std::unique_ptr<Destination>> OpenDevice(const std::string& path) {
    Fd fd = OpenPath(path, 0);
    if (!fd) return Error{errno, ErrorText(errno)};
    return std::make_unique<DeviceDestination>(path, std::move(fd));
}

void RestoreLineFromSignal() {
    if (const int fd = savedLine.fd; fd >= 0) tcsetattr(fd, TCSANOW, &savedLine.modes);
}

PrinterStatus ProbeDevice(const std::string& path) {
    Fd fd = OpenPath(path, O_NONBLOCK);
    if (!fd) return Failed(errno == ENOSPC ? PrinterState::OutOfPaper : PrinterState::Fault, errno);
    return DeviceStatus(fd.Get());
}

}  // namespace detail

namespace {

// A printer's lines as a state: paper out and an error first (an error while deselected is a
// printer off line), then busy or deselected, which still take bytes when they can.
PrinterStatus StateOfLines(bool notBusy, bool selected, bool paperOut, bool error) {
    if (paperOut) return {PrinterState::OutOfPaper, {}};
    if (error) return {selected ? PrinterState::Fault : PrinterState::OffLine, {}};
    if (!notBusy || !selected) return {PrinterState::Busy, {}};
    return {};
}

}  // namespace

PrinterStatus StatusFromLp(int reg) {
    // The busy line is inverted (set: not busy); the error line is active low.
    return StateOfLines(reg & LP_PBUSY, reg & LP_PSELECD, reg & LP_POUTPA, !(reg & LP_PERRORP));
}

PrinterStatus StatusFromUsb(int usb) {
    // The USB printer class bits; there is no busy line.
    constexpr int kUsbNoError = 0x08, kUsbSelected = 0x10, kUsbPaperEmpty = 0x20;
    return StateOfLines(true, usb & kUsbSelected, usb & kUsbPaperEmpty, !(usb & kUsbNoError));
}

}  // namespace prn
