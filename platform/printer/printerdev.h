// Printer destinations: where the bytes of LPT1 and LPT2 go and how their status is asked.
//
// VANTOREL_LPT1 / VANTOREL_LPT2 hold one of
//   a character device path (/dev/lp0, /dev/usb/lp0): status from the LPGETSTATUS ioctl;
//   a regular file path: each print run appends to it (a named pipe: its reader gets the run);
//   "|command": each print run pipes its bytes to /bin/sh -c command;
//   "cups:QUEUE": each print run is one raw job on that CUPS queue.
// A bare "|" or "cups:" names nothing and is a printer that does not respond.
// Unset: /dev/lp0 (/dev/lp1) where it exists, otherwise LPT1.PRN (LPT2.PRN) in the directory
// the program was started in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace prn {

// Asked while a print run ends slowly (a command finishing its work): true gives the wait up.
using GiveUpTest = std::function<bool()>;

// Status bytes in the PC BIOS encoding.
constexpr uint8_t kTimeout = 0x01, kIoError = 0x08, kSelected = 0x10, kNoPaper = 0x20,
                  kAcknowledge = 0x40, kNotBusy = 0x80;
constexpr uint8_t kReady = kNotBusy | kSelected;
constexpr uint8_t kFault = kNotBusy | kIoError;
constexpr uint8_t kPaperOut = kNotBusy | kSelected | kNoPaper;

// The status register of the parallel-port lp driver (LPGETSTATUS) as a BIOS status byte.
uint8_t StatusFromLp(int reg);
// The USB printer class status byte of usblp (LPGETSTATUS) as a BIOS status byte.
uint8_t StatusFromUsb(int usb);
// A CUPS printer's state (3 idle, 4 processing, 5 stopped) and its state reasons (comma
// separated) as a BIOS status byte.
uint8_t StatusFromCups(int state, std::string_view reasons);

// The two printer ports.
enum class Port { Lpt1 = 1, Lpt2 = 2 };
// "LPT1" or "LPT2".
std::string_view PortName(Port port);

// The text that names the destination of a port (the environment or the default).
std::string DestinationOf(Port port);

// How long a write waits while its destination takes no bytes: until a key is waiting, or
// until the destination has taken nothing for the stall limit.
class WriteWait {
public:
    using Clock = std::chrono::steady_clock;
    explicit WriteWait(bool (*keyWaiting)());
    // True when the wait is to end now.
    bool giveUp();
    // The destination took bytes: the stall limit counts afresh.
    void progressed() { waiting_ = false; }
    // True when it ended because the limit passed (not for a key).
    bool timedOut() const { return timedOut_; }

private:
    bool (*keyWaiting_)();
    Clock::time_point start_;
    bool waiting_ = false, timedOut_ = false;
};

// The stall limit of a write (5 seconds; tests make it shorter).
void SetStallLimit(std::chrono::milliseconds limit);

// One destination opened for a print run.
class Destination {
public:
    virtual ~Destination() = default;
    // The status; when it is not ready and the destination knows why, the reason goes to why.
    virtual uint8_t status(std::string& why) = 0;
    // Sends the bytes on at once and tells in sent how many went: 0 when all went, EAGAIN when
    // the destination took no more before wait gave up, or the error number of a refusal.
    virtual int write(std::string_view bytes, std::size_t& sent, WriteWait& wait) = 0;
    // Ends the run normally: empty, or why the destination did not take the output. Where
    // ending takes a while (a command finishing its work), giveUp (may be null) is asked
    // meanwhile, and true gives the run up.
    virtual std::string finish(const GiveUpTest& giveUp) = 0;
    // Gives the run up at once: a spooled job is cancelled, a command ended.
    virtual void cancel() = 0;
    // True when this run can take nothing more, whatever is done (a command that has ended or
    // closed its input): waiting for it would be in vain, and starting it again would make a
    // second job.
    virtual bool ended() { return false; }
};

// The print run of one port: at most one is open at a time, and while it is, the status of
// its port is asked of it. Going out of scope unfinished cancels it.
class Printer {
public:
    // Opens the destination of port; nullptr and the reason when it cannot.
    static std::unique_ptr<Printer> Open(Port port, std::string& reason);
    Printer(Port port, std::unique_ptr<Destination> d);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    Port port() const { return port_; }
    // The destination's status (and why it is not ready, where known). A destination that
    // refused a write, or stalled one, is not ready until it takes bytes again, even when it
    // says it is ready (/dev/full, a terminal line: they have no status): an I/O error, with
    // the refusal's reason.
    uint8_t status(std::string& why);
    // Sends what an earlier write left behind, then bytes. 0 when all went out; EAGAIN when
    // the destination took no more before a key was waiting (keyWaiting, may be null) or the
    // stall limit passed; any other error is a refusal. Either way the unsent rest is kept and
    // goes first at the next write.
    int write(std::string_view bytes, bool (*keyWaiting)() = nullptr);
    // True when the run can take nothing more (Destination::ended).
    bool ended() { return dest_ && dest_->ended(); }
    std::string finish(const GiveUpTest& giveUp = {});
    void cancel();

private:
    Port port_;
    std::unique_ptr<Destination> dest_;
    std::string left_;     // bytes a stalled or refused write has not sent yet
    bool stalled_ = false;
    int refused_ = 0;      // the error of the latest refused write, until bytes go again
};

// The status of port 1 or 2: asked of the open run on that port, otherwise of the destination
// without opening a run. An answer is reused for up to 100 ms.
uint8_t Status(Port port);
// Why the latest status of port was not ready, where that is known (out of paper, a destination
// that cannot be opened, a command that has ended); empty otherwise.
std::string Trouble(Port port);
// The next Status() asks afresh.
void ForgetStatus();

// Where the destinations of the ports come from: the host's (named by DestinationOf), or
// those a test puts in place with a DestinationsScope.
class Destinations {
public:
    virtual ~Destinations() = default;
    // Opens the destination of a run on port; nullptr and the reason when it cannot.
    virtual std::unique_ptr<Destination> open(Port port, std::string& reason) = 0;
    // The status of port without opening a run; why as for Destination::status.
    virtual uint8_t status(Port port, std::string& why) = 0;
    // True when Status() may reuse an answer for up to 100 ms.
    virtual bool reuseStatus() const { return true; }
};

// Puts destinations in place of the host's for the lifetime of this object; the previous
// ones come back after.
class DestinationsScope {
public:
    explicit DestinationsScope(Destinations& d);
    ~DestinationsScope();
    DestinationsScope(const DestinationsScope&) = delete;
    DestinationsScope& operator=(const DestinationsScope&) = delete;

private:
    Destinations* prev_;
};

// For the handlers of signals that end the program (async-signal-safe): ends a printing
// command that is still running, so that a spooler never gets half a run as a finished job,
// and gives a terminal line printed to its modes back.
void EndRunFromSignal();

// True when cups: destinations can be used (built with CUPS and libcups loads).
bool CupsAvailable();

}  // namespace prn
