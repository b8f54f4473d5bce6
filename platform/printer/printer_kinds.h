// Private to the printer destinations: what the kinds of destination (devices, files and named
// pipes, commands, CUPS queues) share, and how printerdev.cpp reaches each kind.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/fd.h"
#include "platform/printer/printerdev.h"
#include "platform/text/errortext.h"

namespace prn::detail {

using platform::ErrorText;
using platform::Fd;

// A named pipe whose status was asked is held open until a run takes it: closing the only
// writer end would end a reader (cat fifo) that waits for the run. One for each port.
struct HeldFifo {
    std::string path;
    Fd fd;
};

// What a port brings to reach its destination: its held named pipe, and how long a spooler's
// answers are waited for.
struct Reach {
    HeldFifo& held;
    std::chrono::milliseconds answerLimit;
};

// A destination text as the kind it names answers it: where a document goes, how a run opens
// (of raw bytes, or with document a job of its type and media where the kind takes one), the
// status without a run, and the document types the destination takes (nothing: any). The one
// place that knows the kinds (printerdev.cpp).
struct Kind {
    DocumentTarget document;
    std::function<Result<std::unique_ptr<Destination>>(const DocumentType* document)> open;
    std::function<PrinterStatus()> status;
    std::function<Result<std::optional<std::vector<std::string>>>()> documentTypes;
};
Kind KindOf(std::string destination, Reach reach);

// A status that is not ready, with the error number that tells why.
PrinterStatus Failed(PrinterState state, int err);

// Sends all of bytes with the given call on descriptor fd, which may refuse with EAGAIN when
// it is full: then waits for room until wait gives up (the error: EAGAIN). sent tells how many
// bytes went.
template <typename Send>
Result<void> SendAll(int fd, std::string_view bytes, std::size_t& sent, WriteWait& wait,
                     Send send) {
    sent = 0;
    bool saidReady = false;
    while (sent < bytes.size()) {
        const ssize_t n = send(bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            wait.Progressed();
            continue;
        }
        if (n == 0) return platform::SystemError(EIO);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return platform::SystemError(errno);
        if (wait.GiveUp()) return platform::SystemError(EAGAIN);
        // A device that cannot be polled (the lp driver) always says ready: wait a little then.
        if (saidReady) usleep(20000);
        pollfd p{fd, POLLOUT, 0};
        saidReady = poll(&p, 1, 20) > 0;
    }
    return {};
}

// SendAll with plain write() calls.
inline Result<void> WriteFd(int fd, std::string_view bytes, std::size_t& sent, WriteWait& wait) {
    return SendAll(fd, bytes, sent, wait,
                   [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

// Output never waits inside a write call: a printer that takes nothing leaves the program free
// to read keys.
void NoWaiting(int fd);

// A destination written through one descriptor, opened again by its path when it went away.
class FdDestination : public Destination {
public:
    Result<void> Finish(const GiveUpTest&) override {
        if (const int err = fd_.Close()) return Error{err, ErrorText(err)};
        return {};
    }
    void Cancel() override { fd_.Reset(); }

protected:
    FdDestination(std::string path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::string path_;
    Fd fd_;
};

// --- The kinds, each in a file of its own.

// A character device (printer_device.cpp).
Result<std::unique_ptr<Destination>> OpenDevice(const std::string& path);
PrinterStatus ProbeDevice(const std::string& path);
// Gives the terminal line of an open run its modes back; async-signal-safe.
void RestoreLineFromSignal();

// A regular file or a named pipe (printer_file.cpp); held is the port's held named pipe.
Result<std::unique_ptr<Destination>> OpenFile(HeldFifo& held, const std::string& path);
PrinterStatus ProbeFile(HeldFifo& held, const std::string& path);

// "|command" (printer_command.cpp).
Result<std::unique_ptr<Destination>> StartCommand(const std::string& command);
// Ends the process group of the command that is running; async-signal-safe.
void EndCommandFromSignal();

// "cups:QUEUE" (printer_cups.cpp; libcups loaded when first used). Each waits for the spooler's
// answers for answerLimit at most, and not at all past a stop signal.
// With document, the job is one of the document's type and media rather than raw bytes.
Result<std::unique_ptr<Destination>> OpenCups(const std::string& queue,
                                              std::chrono::milliseconds answerLimit,
                                              const DocumentType* document = nullptr);
// The document types (MIME types) the queue takes, or why they cannot be asked.
Result<std::vector<std::string>> CupsDocumentTypes(const std::string& queue,
                                                   std::chrono::milliseconds answerLimit);
PrinterStatus ProbeCups(const std::string& queue, std::chrono::milliseconds answerLimit);

}  // namespace prn::detail
