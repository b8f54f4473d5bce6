// Printer destinations: where the bytes of LPT1 and LPT2 go and how their status is asked.
//
// The destination of a port (from the settings) is one of
//   a character device path (/dev/lp0, /dev/usb/lp0): status from the LPGETSTATUS ioctl;
//   a regular file path: each print run appends to it (a named pipe: its reader gets the run);
//   "|command": each print run pipes its bytes to /bin/sh -c command;
//   "cups:QUEUE": each print run is one raw job on that CUPS queue.
// A bare "|" or "cups:" names nothing and is a printer that does not respond.
// Empty: /dev/lp0 (/dev/lp1) where it exists, otherwise LPT1.PRN (LPT2.PRN) in the directory
// the program was started in.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/bytesink.h"
#include "platform/printer/port.h"
#include "platform/process/error.h"

namespace dos {
class Files;
}

namespace prn {

namespace detail {
struct Kind;
}

using platform::Error;
using platform::Result;

// Asked while a print run ends slowly (a command finishing its work): true gives the wait up.
using GiveUpTest = std::function<bool()>;

// What a printer says of itself, by name, as a spooler names its reasons.
enum class PrinterState {
    Ready,
    Busy,        // on line but not free now: it takes the bytes when it can
    OutOfPaper,  // a file system that is full too
    OffLine,
    Fault,  // any other trouble: an I/O error, a queue that takes no jobs, a command that ended
};

struct PrinterStatus {
    PrinterState state = PrinterState::Ready;
    std::string reason;  // why it is not ready, where that is known; empty otherwise
    // Ready or busy: a run may go on.
    bool Ready() const { return state == PrinterState::Ready || state == PrinterState::Busy; }
};

// The status register of the parallel-port lp driver (LPGETSTATUS).
PrinterStatus StatusFromLp(int reg);
// The USB printer class status byte of usblp (LPGETSTATUS).
PrinterStatus StatusFromUsb(int usb);
// A CUPS printer's state (3 idle, 4 processing, 5 stopped) and its state reasons (comma
// separated); the reason is left to the caller, who knows the queue.
PrinterStatus StatusFromCups(int state, std::string_view reasons);

// "LPTn = destination: reason", or "LPTn = destination" without a reason; the caller quotes
// the texts where its reader needs them quoted.
std::string PortLine(Port port, std::string_view destination, std::string_view reason = {});

// How long a write waits while its destination takes nothing, how long a status answer is
// reused, and how long one exchange with a print spooler (asking a queue, making a job) waits
// for its answers.
struct RunLimits {
    std::chrono::milliseconds stallLimit{5000};
    std::chrono::milliseconds statusReuse{100};
    std::chrono::milliseconds answerLimit{5000};
};

// How long a write waits while its destination takes no bytes: until a key is waiting, or
// until the destination has taken nothing for the stall limit.
class WriteWait {
public:
    using Clock = std::chrono::steady_clock;
    WriteWait(bool (*keyWaiting)(), std::chrono::milliseconds stallLimit);
    // True when the wait is to end now.
    bool GiveUp();
    // The destination took bytes: the stall limit counts afresh.
    void Progressed() { waiting_ = false; }
    // True when it ended because the limit passed (not for a key).
    bool TimedOut() const { return timedOut_; }

private:
    bool (*keyWaiting_)();
    std::chrono::milliseconds stallLimit_;
    Clock::time_point start_;
    bool waiting_ = false, timedOut_ = false;
};

// One destination opened for a print run.
class Destination {
public:
    virtual ~Destination() = default;
    // The status, with the reason where it is not ready and the destination knows why.
    virtual PrinterStatus Status() = 0;
    // Sends the bytes on at once and tells in sent how many went. Fails with code EAGAIN when
    // the destination took no more before wait gave up; any other error is a refusal.
    virtual Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) = 0;
    // Ends the run normally, or says why the destination did not take the output. Where
    // ending takes a while (a command finishing its work), giveUp (may be null) is asked
    // meanwhile, and true gives the run up.
    virtual Result<void> Finish(const GiveUpTest& giveUp) = 0;
    // Gives the run up at once: a spooled job is cancelled, a command ended.
    virtual void Cancel() = 0;
    // True when this run can take nothing more, whatever is done (a command that has ended or
    // closed its input): waiting for it would be in vain, and starting it again would make a
    // second job.
    virtual bool Ended() { return false; }
    // The path of the regular file the run appends to; empty for any other destination.
    virtual std::string File() const { return {}; }
};

class Ports;

// The print run of one port: at most one is open at a time. Going out of scope unfinished
// cancels it.
class Printer {
public:
    // A run on port to d; destination is the text that named it (shown with its troubles).
    Printer(prn::Port port, std::unique_ptr<prn::Destination> d, std::string destination = {},
            RunLimits limits = {});
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    prn::Port Port() const { return port_; }
    const std::string& Destination() const { return destination_; }
    // The regular file the run went to (Destination::File); empty for any other destination.
    const std::string& File() const { return file_; }
    // The status, asked of the destination at most once in the status reuse time. A
    // destination that refused a write, or stalled one, is not ready until it takes bytes
    // again, even when it says it is ready (/dev/full, a terminal line: they have no status):
    // a fault, with the refusal's reason.
    PrinterStatus Status();
    // Why the latest status was not ready, where that is known (out of paper, a command that
    // has ended); empty otherwise.
    const std::string& Trouble() const { return status_.reason; }
    // The next Status() asks the destination afresh (the user says the printer is fixed).
    void ForgetStatus() { statusValid_ = false; }
    // The status asked of the destination now, past the held answer.
    PrinterStatus AskStatus();
    // Sends what an earlier write left behind, then bytes. Fails with code EAGAIN when the
    // destination took no more before a key was waiting (keyWaiting, may be null) or the stall
    // limit passed; any other code is a refusal. Either way the unsent rest is kept and goes
    // first at the next write.
    Result<void> Write(std::string_view bytes, bool (*keyWaiting)() = nullptr);
    // True when the run can take nothing more (Destination::Ended).
    bool Ended() { return dest_ && dest_->Ended(); }
    Result<void> Finish(const GiveUpTest& giveUp = {});
    void Cancel();

private:
    friend class Ports;
    void Closed();

    prn::Port port_;
    std::unique_ptr<prn::Destination> dest_;
    std::string destination_;
    std::string file_;
    RunLimits limits_;
    Ports* ports_ = nullptr;  // the ports that opened the run, told when it ends
    std::string left_;        // bytes a stalled or refused write has not sent yet
    bool stalled_ = false;
    int refused_ = 0;  // the error of the latest refused write, until bytes go again
    bool statusValid_ = false;
    PrinterStatus status_;
    long long statusAtNs_ = 0;
};

// A document as a destination takes it: its type and page size.
struct DocumentType {
    std::string type;   // "application/pdf", "application/postscript"
    std::string media;  // the page size as a spooler names it ("iso_a4_210x297mm")
};

// How a document streamed to a device, FIFO or command waits: a destination that takes nothing
// for seconds gives the document up, and so does stopped (may be null) when it says true.
struct DocumentWait {
    double seconds = 0;
    bool (*stopped)() = nullptr;
};

// Where a port's document goes, by the kind of its destination.
struct DocumentTarget {
    enum class Kind { File, Queue, Stream };  // Stream: a device, FIFO or |command
    Kind kind;
    std::string where;  // the file's path, the queue's name, the destination text
};

// Where the bytes of the ports go: the host's, named by the ports' destination texts, or a
// test's stand-in.
class Destinations {
public:
    virtual ~Destinations() = default;
    // Opens the destination of a run on port, or says why it cannot.
    virtual Result<std::unique_ptr<Destination>> Open(Port port) = 0;
    // The status of port without opening a run.
    virtual PrinterStatus Status(Port port) = 0;
};

// The two printer ports of the program: their destinations, the named pipes held open
// between a status test and the run, and the open run. The first one made adds ending a
// running print command and restoring a printer line to what a fatal signal does.
class Ports {
public:
    // destinations: the texts of LPT1 and LPT2 (empty: the built-in destination); standIn,
    // when given, answers in place of the host's destinations.
    explicit Ports(PerPort<std::string> destinations = {}, Destinations* standIn = nullptr,
                   RunLimits limits = {});
    ~Ports();
    Ports(const Ports&) = delete;
    Ports& operator=(const Ports&) = delete;

    // The text that names the destination of port (the settings' or the built-in one).
    std::string DestinationOf(Port port) const;
    // What a port prints to when nothing names its destination: /dev/lp0 (/dev/lp1) where it
    // exists, otherwise LPT1.PRN (LPT2.PRN) in the start folder.
    static std::string BuiltInDestination(Port port);
    // Opens a run on port, or says why it cannot: a spooler that does not answer within the
    // answer limit with the code ETIMEDOUT, one given up for a stop signal with EINTR.
    Result<std::unique_ptr<Printer>> Open(Port port);
    // The status of port, asked afresh: of the open run on that port, otherwise of the
    // destination without opening a run; the reason as for Printer::Trouble.
    PrinterStatus Status(Port port);
    // How long an exchange with a print spooler waits for its answers (the command line's
    // --wait); the runs opened later keep it.
    std::chrono::milliseconds AnswerLimit() const { return limits_.answerLimit; }
    void LimitAnswers(std::chrono::milliseconds limit) { limits_.answerLimit = limit; }

    // Where a document for port goes (a test's stand-in destinations take it as a stream).
    DocumentTarget DocumentTargetOf(Port port) const;
    // The document types a CUPS queue takes (MIME types), or why they cannot be asked; nothing
    // for any other destination, which takes every type.
    Result<std::optional<std::vector<std::string>>> DocumentTypes(Port port) const;
    // A document sent to port as it is written: a file replaced whole (through a link there)
    // when it is committed, a CUPS queue's job of its type and media, the bytes of a device,
    // FIFO or |command. Given up (out of scope uncommitted): the file keeps its old contents,
    // the job is cancelled, the command's process group is ended. The temporary file's name
    // comes from files.
    Result<std::unique_ptr<platform::ByteSink>> OpenDocument(Port port, const DocumentType& type,
                                                             dos::Files& files,
                                                             DocumentWait wait = {});

private:
    friend class Printer;
    // The run of port to d, the one open run.
    std::unique_ptr<Printer> Run(Port port, std::unique_ptr<prn::Destination> d);
    // What the host makes of port's destination text (printer_kinds.h).
    detail::Kind KindOf(Port port) const;
    class HostDestinations;
    PerPort<std::string> texts_;
    std::unique_ptr<HostDestinations> host_;
    Destinations& destinations_;
    bool standIn_;  // a test's destinations answer, not the texts
    RunLimits limits_;
    Printer* openRun_ = nullptr;
};

// A run on port, always ready, that writes every byte into sink as it comes (the print
// command's -o); the sink gets nothing after its first fault, and the run's Finish answers
// with that fault. The sink is the caller's to commit.
std::unique_ptr<Printer> PrinterIntoSink(Port port, platform::ByteSink& sink);

// True when cups: destinations can be used (built with CUPS and libcups loads).
bool CupsAvailable();

}  // namespace prn
