// What the destinations share: which kind a destination text names, the print run of a port,
// and the status of the ports with its short-lived cache.
#include "platform/printer/printerdev.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/files/dospath.h"
#include "platform/printer/printer_kinds.h"
#include "platform/process/cheapclock.h"
#include "platform/process/fatalsignals.h"

namespace prn {
namespace detail {

PrinterStatus Failed(PrinterState state, int err) { return {state, ErrorText(err)}; }

void NoWaiting(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

namespace {

// --- What a destination text names.

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

using Opened = Result<std::unique_ptr<Destination>>;
using Types = Result<std::optional<std::vector<std::string>>>;

// A destination that takes every document type.
Types AnyType() { return std::optional<std::vector<std::string>>(); }

// A kind's prefix with nothing after it ("|", "cups:"): no printer responds, for the reason.
Kind Missing(DocumentTarget document, std::string reason) {
    return {std::move(document),
            [reason](const DocumentType*) -> Opened { return platform::Refusal(reason); },
            [reason] {
                return PrinterStatus{PrinterState::Fault, reason};
            },
            AnyType};
}

}  // namespace

Kind KindOf(std::string d, Reach reach) {
    using Goes = DocumentTarget::Kind;
    if (d.rfind('|', 0) == 0) {
        if (Blank(d.substr(1))) return Missing({Goes::Stream, d}, "no command is given");
        return {{Goes::Stream, d},
                [command = d.substr(1)](const DocumentType*) { return StartCommand(command); },
                [] { return PrinterStatus{}; },  // the command starts with the run
                AnyType};
    }
    if (d.rfind("cups:", 0) == 0) {
        if (Blank(d.substr(5))) return Missing({Goes::Queue, {}}, "no queue is named");
        const std::string queue = d.substr(5);
        const std::chrono::milliseconds limit = reach.answerLimit;
        return {{Goes::Queue, queue},
                [queue, limit](const DocumentType* document) {
                    return OpenCups(queue, limit, document);
                },
                [queue, limit] { return ProbeCups(queue, limit); },
                [queue, limit]() -> Types {
                    auto types = CupsDocumentTypes(queue, limit);
                    if (!types) return types.Error();
                    return std::optional<std::vector<std::string>>(std::move(types).Value());
                }};
    }
    std::string path = d;
    if (path[0] != '/' && !dos::WorkingDirectory().empty())
        path = dos::WorkingDirectory() + "/" + path;
    struct stat st {};
    // Nothing is ever created below /dev: a missing device stays missing.
    if (path.rfind("/dev/", 0) == 0 || (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)))
        return {{Goes::Stream, d},
                [path](const DocumentType*) { return OpenDevice(path); },
                [path] { return ProbeDevice(path); },
                AnyType};
    // A named pipe takes a document as it is written; a file is replaced whole.
    HeldFifo* held = &reach.held;
    return {
        S_ISFIFO(st.st_mode) ? DocumentTarget{Goes::Stream, d} : DocumentTarget{Goes::File, path},
        [held, path](const DocumentType*) { return OpenFile(*held, path); },
        [held, path] { return ProbeFile(*held, path); }, AnyType};
}

}  // namespace detail

namespace {

// For a fatal signal: ends a printing command that is still running, so that a spooler never
// gets half a run as a finished job, and gives a terminal line printed to its modes back.
void EndRunFromSignal(void*) {
    detail::EndCommandFromSignal();
    detail::RestoreLineFromSignal();
}

// A status as the printer layer tells it: no reason when ready, and "out of paper" where the
// destination gave none.
PrinterStatus Told(PrinterStatus s) {
    if (s.Ready())
        s.reason.clear();
    else if (s.reason.empty() && s.state == PrinterState::OutOfPaper)
        s.reason = "out of paper";
    return s;
}

}  // namespace

// The destinations the ports' texts name, with the named pipes held open for each port.
class Ports::HostDestinations final : public Destinations {
public:
    explicit HostDestinations(const Ports& ports) : ports_(ports) {}
    Result<std::unique_ptr<Destination>> Open(Port port) override {
        return KindOf(port).open(nullptr);
    }
    PrinterStatus Status(Port port) override { return KindOf(port).status(); }
    detail::Kind KindOf(Port port) {
        return detail::KindOf(ports_.DestinationOf(port), {heldFifos_[port], ports_.AnswerLimit()});
    }

private:
    const Ports& ports_;
    PerPort<detail::HeldFifo> heldFifos_;
};

std::string PortLine(Port port, std::string_view destination, std::string_view reason) {
    std::string line(PortName(port));
    line.append(" = ").append(destination);
    if (!reason.empty()) line.append(": ").append(reason);
    return line;
}

Ports::Ports(PerPort<std::string> destinations, Destinations* standIn, RunLimits limits)
    : texts_(std::move(destinations)),
      host_(std::make_unique<HostDestinations>(*this)),
      destinations_(standIn ? *standIn : *host_),
      standIn_(standIn != nullptr),
      limits_(limits) {
    platform::OnFatalSignal(EndRunFromSignal, nullptr);
}

Ports::~Ports() {
    if (openRun_) openRun_->ports_ = nullptr;
}

std::string Ports::DestinationOf(Port port) const {
    const std::string& text = texts_[port];
    return text.empty() ? BuiltInDestination(port) : text;
}

std::string Ports::BuiltInDestination(Port port) {
    constexpr PerPort<const char*> kDevices{"/dev/lp0", "/dev/lp1"};
    const char* dev = kDevices[port];
    struct stat st {};
    if (stat(dev, &st) == 0 && S_ISCHR(st.st_mode)) return dev;
    std::string dir = dos::WorkingDirectory();
    const std::string name = std::string(PortName(port)) + ".PRN";
    return dir.empty() ? name : dir + "/" + name;
}

detail::Kind Ports::KindOf(Port port) const { return host_->KindOf(port); }

Result<std::unique_ptr<Printer>> Ports::Open(Port port) {
    Result<std::unique_ptr<Destination>> d = destinations_.Open(port);
    if (!d) return d.Error();
    return Run(port, std::move(d).Value());
}

std::unique_ptr<Printer> Ports::Run(Port port, std::unique_ptr<prn::Destination> d) {
    auto printer = std::make_unique<Printer>(port, std::move(d), DestinationOf(port), limits_);
    if (openRun_) openRun_->ports_ = nullptr;
    printer->ports_ = this;
    openRun_ = printer.get();
    return printer;
}

PrinterStatus Ports::Status(Port port) {
    if (openRun_ && openRun_->Port() == port) {
        openRun_->ForgetStatus();
        return openRun_->Status();
    }
    return Told(destinations_.Status(port));
}

Printer::Printer(prn::Port port, std::unique_ptr<prn::Destination> d, std::string destination,
                 RunLimits limits)
    : port_(port), dest_(std::move(d)), destination_(std::move(destination)), limits_(limits) {
    if (dest_) file_ = dest_->File();
}

Printer::~Printer() {
    if (dest_) Cancel();
    Closed();
}

void Printer::Closed() {
    if (ports_ && ports_->openRun_ == this) ports_->openRun_ = nullptr;
    ports_ = nullptr;
    statusValid_ = false;
}

PrinterStatus Printer::AskStatus() {
    if (!dest_) return {PrinterState::Fault, {}};
    PrinterStatus s = dest_->Status();
    // What the destination says of itself comes first (out of paper tells more).
    if ((!refused_ && !stalled_) || !s.Ready()) return s;
    if (s.reason.empty())
        s.reason = refused_ ? detail::ErrorText(refused_) : "the printer has stopped taking bytes";
    s.state = PrinterState::Fault;
    return s;
}

PrinterStatus Printer::Status() {
    const long long reuseNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(limits_.statusReuse).count();
    const long long now = reuseNs > 0 ? platform::CheapClockNs() : 0;
    if (statusValid_ && now - statusAtNs_ < reuseNs) return status_;
    status_ = Told(AskStatus());
    statusValid_ = reuseNs > 0;
    statusAtNs_ = now;
    return status_;
}

Result<void> Printer::Write(std::string_view bytes, bool (*keyWaiting)()) {
    if (!dest_) return Error{EBADF, detail::ErrorText(EBADF)};
    std::string all;
    if (!left_.empty()) {
        all = std::move(left_) + std::string(bytes);
        bytes = all;
        left_.clear();
    }
    WriteWait wait(keyWaiting, limits_.stallLimit);
    std::size_t sent = 0;
    const Result<void> written = dest_->Write(bytes, sent, wait);
    const int err = written ? 0 : written.Error().code;
    if (err == 0 && !stalled_ && !refused_) return {};  // the common case: all went, as before
    if (err) left_.assign(bytes.substr(sent));
    const bool stalled = err == EAGAIN && wait.TimedOut();
    // A refusal holds until the destination takes bytes again (an empty write tells nothing).
    const int refused = err != 0 && err != EAGAIN ? err : sent > 0 ? 0 : refused_;
    // A refusal, or a change of the stall or the refusal, is followed by a fresh look.
    if (err || stalled != stalled_ || refused != refused_) ForgetStatus();
    stalled_ = stalled;
    refused_ = refused;
    return written;
}

Result<void> Printer::Finish(const GiveUpTest& giveUp) {
    if (!dest_) return {};
    Result<void> r = dest_->Finish(giveUp);
    dest_.reset();
    Closed();
    return r;
}

void Printer::Cancel() {
    if (!dest_) return;
    dest_->Cancel();
    dest_.reset();
    Closed();
}

WriteWait::WriteWait(bool (*keyWaiting)(), std::chrono::milliseconds stallLimit)
    : keyWaiting_(keyWaiting), stallLimit_(stallLimit) {}

bool WriteWait::GiveUp() {
    if (keyWaiting_ && keyWaiting_()) return true;
    // The clock starts when the destination first takes nothing: a write that never waits
    // never reads it.
    const Clock::time_point now = Clock::now();
    if (!waiting_) start_ = now;
    waiting_ = true;
    timedOut_ = now - start_ >= stallLimit_;
    return timedOut_;
}

}  // namespace prn
