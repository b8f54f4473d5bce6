// What the destinations share: which kind a destination text names, the print run of a port,
// and the status of the ports with its short-lived cache.
#include "platform/printer/printerdev.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/process/cheapclock.h"
#include "platform/files/dospath.h"
#include "platform/printer/printer_kinds.h"

namespace prn {
namespace detail {

uint8_t Failed(uint8_t status, int err, std::string& why) {
    why = ErrorText(err);
    return status;
}

void NoWaiting(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace detail

namespace {

using detail::Host;

// An answer of Status() is reused for this long.
constexpr long long kStatusReuseNs = 100'000'000;

// --- What a destination text names.

enum class Kind { Device, File, Command, Cups, Nothing };
struct Target {
    Kind kind;
    std::string where;  // path, command or queue; for Nothing, what is missing
};

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

Target TargetOf(Port port) {
    std::string d = DestinationOf(port);
    if (d.rfind('|', 0) == 0)
        return Blank(d.substr(1)) ? Target{Kind::Nothing, "no command is given"}
                                  : Target{Kind::Command, d.substr(1)};
    if (d.rfind("cups:", 0) == 0)
        return Blank(d.substr(5)) ? Target{Kind::Nothing, "no queue is named"}
                                  : Target{Kind::Cups, d.substr(5)};
    if (d[0] != '/' && !dos::StartDirectory().empty()) d = dos::StartDirectory() + "/" + d;
    struct stat st {};
    // Nothing is ever created below /dev: a missing device stays missing.
    if (d.rfind("/dev/", 0) == 0 || (stat(d.c_str(), &st) == 0 && S_ISCHR(st.st_mode)))
        return {Kind::Device, d};
    return {Kind::File, d};
}

// The destinations the host's configuration names.
class HostDestinations final : public Destinations {
public:
    std::unique_ptr<Destination> open(Port port, std::string& reason) override {
        Target t = TargetOf(port);
        switch (t.kind) {
        case Kind::Device: return detail::OpenDevice(t.where, reason);
        case Kind::File: return detail::OpenFile(port, t.where, reason);
        case Kind::Command: return detail::StartCommand(t.where, reason);
        case Kind::Cups: return detail::OpenCups(t.where, reason);
        case Kind::Nothing: reason = t.where; return nullptr;
        }
        return nullptr;
    }
    uint8_t status(Port port, std::string& why) override {
        Target t = TargetOf(port);
        switch (t.kind) {
        case Kind::Device: return detail::ProbeDevice(t.where, why);
        case Kind::File: return detail::ProbeFile(port, t.where, why);
        case Kind::Command: return kReady;  // the command starts with the run
        case Kind::Cups: return detail::ProbeCups(t.where, why);
        case Kind::Nothing: why = t.where; return kFault;
        }
        return kFault;
    }
};

Destinations& Current(detail::PrinterHost& host) {
    static HostDestinations hostDestinations;
    return host.installed ? *host.installed : hostDestinations;
}

}  // namespace

std::string_view PortName(Port port) { return port == Port::Lpt1 ? "LPT1" : "LPT2"; }

std::string DestinationOf(Port port) {
    const bool first = port == Port::Lpt1;
    const char* env = std::getenv(first ? "VANTOREL_LPT1" : "VANTOREL_LPT2");
    if (env && *env) return env;
    const char* dev = first ? "/dev/lp0" : "/dev/lp1";
    struct stat st {};
    if (stat(dev, &st) == 0 && S_ISCHR(st.st_mode)) return dev;
    std::string dir = dos::StartDirectory();
    const char* name = first ? "LPT1.PRN" : "LPT2.PRN";
    return dir.empty() ? name : dir + "/" + name;
}

Printer::Printer(Port port, std::unique_ptr<Destination> d) : port_(port), dest_(std::move(d)) {
    Host().activeRun = this;
}

Printer::~Printer() {
    if (dest_) cancel();
}

std::unique_ptr<Printer> Printer::Open(Port port, std::string& reason) {
    std::unique_ptr<Destination> d = Current(Host()).open(port, reason);
    ForgetStatus();
    if (!d) return nullptr;
    return std::make_unique<Printer>(port, std::move(d));
}

uint8_t Printer::status(std::string& why) {
    if (!dest_) return kFault;
    const uint8_t s = dest_->status(why);
    // What the destination says of itself comes first (out of paper tells more).
    if ((!refused_ && !stalled_) || (s & (kIoError | kNoPaper))) return s;
    if (why.empty())
        why = refused_ ? detail::ErrorText(refused_) : "the printer has stopped taking bytes";
    return s | kIoError;
}

int Printer::write(std::string_view bytes, bool (*keyWaiting)()) {
    if (!dest_) return EBADF;
    std::string all;
    if (!left_.empty()) {
        all = std::move(left_) + std::string(bytes);
        bytes = all;
        left_.clear();
    }
    WriteWait wait(keyWaiting);
    std::size_t sent = 0;
    const int err = dest_->write(bytes, sent, wait);
    if (err == 0 && !stalled_ && !refused_) return 0;  // the common case: all went, as before
    if (err) left_.assign(bytes.substr(sent));
    const bool stalled = err == EAGAIN && wait.timedOut();
    // A refusal holds until the destination takes bytes again (an empty write tells nothing).
    const int refused = err != 0 && err != EAGAIN ? err : sent > 0 ? 0 : refused_;
    // A refusal, or a change of the stall or the refusal, is followed by a fresh look.
    if (err || stalled != stalled_ || refused != refused_) ForgetStatus();
    stalled_ = stalled;
    refused_ = refused;
    return err;
}

std::string Printer::finish(const GiveUpTest& giveUp) {
    if (!dest_) return {};
    std::string r = dest_->finish(giveUp);
    dest_.reset();
    if (Host().activeRun == this) Host().activeRun = nullptr;
    ForgetStatus();
    return r;
}

void Printer::cancel() {
    if (!dest_) return;
    dest_->cancel();
    dest_.reset();
    if (Host().activeRun == this) Host().activeRun = nullptr;
    ForgetStatus();
}

uint8_t Status(Port port) {
    detail::PrinterHost& host = Host();
    detail::CachedStatus& cache = host.cache;
    Destinations& destinations = Current(host);
    const bool reuse = destinations.reuseStatus();
    const long long now = reuse ? platform::CheapClockNs() : 0;
    if (reuse && cache.valid && cache.port == port && now - cache.atNs < kStatusReuseNs)
        return cache.status;
    std::string why;
    Printer* run = host.activeRun;
    const uint8_t s = run && run->port() == port ? run->status(why) : destinations.status(port, why);
    if ((s & (kIoError | kNoPaper)) == 0) why.clear();
    else if (why.empty() && (s & kNoPaper)) why = "out of paper";
    cache.valid = reuse;
    cache.port = port;
    cache.status = s;
    cache.known = true;
    cache.why = std::move(why);
    cache.atNs = now;
    return s;
}

std::string Trouble(Port port) {
    const detail::CachedStatus& cache = Host().cache;
    return cache.known && cache.port == port ? cache.why : std::string();
}

void ForgetStatus() { Host().cache.valid = false; }

DestinationsScope::DestinationsScope(Destinations& d) : prev_(Host().installed) {
    Host().installed = &d;
    ForgetStatus();
}

DestinationsScope::~DestinationsScope() {
    Host().installed = prev_;
    ForgetStatus();
}

WriteWait::WriteWait(bool (*keyWaiting)()) : keyWaiting_(keyWaiting) {}

bool WriteWait::giveUp() {
    if (keyWaiting_ && keyWaiting_()) return true;
    // The clock starts when the destination first takes nothing: a write that never waits
    // never reads it.
    const Clock::time_point now = Clock::now();
    if (!waiting_) start_ = now;
    waiting_ = true;
    timedOut_ = now - start_ >= Host().stallLimit;
    return timedOut_;
}

void SetStallLimit(std::chrono::milliseconds limit) { Host().stallLimit = limit; }

void EndRunFromSignal() {
    detail::EndCommandFromSignal();
    detail::RestoreLineFromSignal();
}

}  // namespace prn
