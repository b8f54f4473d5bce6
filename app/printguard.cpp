#include "app/printguard.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <ostream>

#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/printerstatus.h"

namespace app {
namespace {

// A probing write that takes what the destination takes at once, without waiting.
bool AtOnce() { return true; }

// Seconds as a person writes them: "30", "2.5", "0.0000001", never an exponent.
std::string Seconds(double seconds) {
    char digits[400];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed).ptr;
    return std::string(digits, end) + " " + platform::NounFor(seconds, "second");
}

}  // namespace

CommandGuard::CommandGuard(const std::vector<printing::PrintJob>& jobs, double waitSeconds,
                           bool progress, bool quiet, std::ostream& err)
    : waitSeconds_(waitSeconds), progress_(progress), quiet_(quiet), err_(err) {
    // Beyond a few decades a wait is as good as endless, and still fits the clock.
    const double capped = std::min(waitSeconds, 1e9);
    wait_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capped));
    for (const printing::PrintJob& job : jobs) {
        before_.push_back(total_);
        total_ += job.copies;
    }
}

CommandGuard::CommandGuard(long total, double waitSeconds, bool progress, bool quiet,
                           std::ostream& err)
    : CommandGuard(std::vector<printing::PrintJob>{}, waitSeconds, progress, quiet, err) {
    total_ = total;
}

void CommandGuard::NextJobs(const std::vector<printing::PrintJob>& jobs) {
    partBefore_ += before_.empty() ? 0 : before_.back() + lastCopies_;
    before_.clear();
    long count = 0;
    for (const printing::PrintJob& job : jobs) {
        before_.push_back(count);
        count += job.copies;
    }
    lastCopies_ = jobs.empty() ? 0 : jobs.back().copies;
}

bool CommandGuard::BeforeWrite(prn::Printer&) {
    if (platform::StopSignals::Caught() == 0) return true;
    ending_ = Ending::Signal;
    return false;
}

bool CommandGuard::NotReady(prn::Printer& printer, std::string_view reason) {
    // A run that can take nothing more (a command that has ended) is not waited for: the
    // reason is told when the run is finished.
    bool ended = printer.Ended();
    // The rest of a write the printer did not take goes first; once it has gone and the
    // printer says it is ready, the run goes on.
    const bool back =
        !ended && WaitFor(printer.Port(), printer.Destination(), reason, Clock::now(), [&] {
            if ((ended = printer.Ended())) return true;
            if (!printer.Write({}, AtOnce)) return false;
            return printing::PrinterReady(printer);
        });
    if (!ended) return back;
    ending_ = Ending::Failed;
    failure_ = printer.AskStatus().reason;
    if (failure_.empty()) failure_ = reason;
    return false;
}

void CommandGuard::BeforePitch(std::size_t job, long copy) {
    doneBefore_ = partBefore_ + before_[job] + copy - 1;
    if (!progress_) return;
    const Clock::time_point now = Clock::now();
    if (shownWidth_ != 0 && now - shownAt_ < std::chrono::milliseconds(100)) return;
    shownAt_ = now;
    std::string line =
        "\rprinting label " + std::to_string(doneBefore_ + 1) + " of " + std::to_string(total_);
    if (line.size() < shownWidth_) line.append(shownWidth_ - line.size(), ' ');
    shownWidth_ = line.size();
    err_ << line << std::flush;
}

// A write the printer is slow to take gets a moment after the signal that stops the run, so
// that it goes out whole on a printer that is at work; one that takes nothing is cut then.
printing::PrintGuard::WaitTest CommandGuard::WriteWaitEnds() const {
    return [] { return platform::StopSignals::CaughtFor(std::chrono::milliseconds(500)); };
}

// A spooler that did not answer has had the wait already: the wait counts from the first try.
std::unique_ptr<prn::Printer> CommandGuard::Open(prn::Ports& ports, prn::Port port) {
    const Clock::time_point start = Clock::now();
    prn::Result<std::unique_ptr<prn::Printer>> opened = ports.Open(port);
    if (opened) return std::move(opened).Value();
    std::unique_ptr<prn::Printer> printer;
    WaitFor(port, ports.DestinationOf(port), opened.Error().what, start, [&] {
        opened = ports.Open(port);
        if (opened) printer = std::move(opened).Value();
        return printer != nullptr;
    });
    return printer;
}

bool CommandGuard::AwaitReady(prn::Ports& ports, prn::Port port) {
    const Clock::time_point start = Clock::now();
    const prn::PrinterStatus first = ports.Status(port);
    if (first.Ready()) return true;
    return WaitFor(port, ports.DestinationOf(port), first.reason, start,
                   [&] { return ports.Status(port).Ready(); });
}

prn::Result<void> CommandGuard::Finish(prn::Printer& printer) {
    finishStart_ = Clock::now();
    finishShown_ = false;
    prn::Result<void> finished = printer.Finish([this] { return FinishGivenUp(); });
    // A command that ended well but before the run had gone is still a run that failed.
    if (finished && ending_ == Ending::Failed && !failure_.empty()) return prn::Error{0, failure_};
    return finished;
}

bool CommandGuard::FinishGivenUp() {
    if (platform::StopSignals::Caught() != 0) return true;
    if (!quiet_ && !finishShown_ && Clock::now() - finishStart_ >= std::chrono::seconds(1)) {
        finishShown_ = true;
        Say("waiting for the printer to finish; Ctrl+C ends it");
    }
    return false;
}

std::string CommandGuard::GaveUpLine(prn::Port port, const std::string& printed) const {
    return std::string(prn::PortName(port)) +
           (waitSeconds_ > 0 ? " still not ready after " + Seconds(waitSeconds_) : " not ready") +
           "; " + printed;
}

void CommandGuard::Say(const std::string& line) {
    EndProgress();
    err_ << "vantorel: " << line << '\n' << std::flush;
}

void CommandGuard::EndProgress() {
    if (shownWidth_ == 0) return;
    err_ << '\r' << std::string(shownWidth_ - 1, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
}

template <class Retry>
bool CommandGuard::WaitFor(prn::Port port, std::string_view destination, std::string_view reason,
                           Clock::time_point start, Retry retry) {
    if (platform::StopSignals::Caught() != 0) {  // stopped already: nothing to wait for
        ending_ = Ending::Signal;
        return false;
    }
    const Clock::time_point deadline = start + wait_;
    std::string line = prn::PortLine(port, platform::Quoted(destination),
                                     reason.empty() ? "not ready" : platform::Quoted(reason));
    if (waitSeconds_ > 0) line += "; waiting";
    Say(line);
    // Half a second between tries, however long a try took (a spooler that is slow to answer).
    for (;;) {
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(500);
        if (Clock::now() >= deadline) {
            ending_ = Ending::GaveUp;
            return false;
        }
        if (!SleepUntil(std::min(next, deadline))) {
            ending_ = Ending::Signal;
            return false;
        }
        if (retry()) return true;
    }
}

// Sleeps in short steps so that a signal that comes just before a step is seen soon after;
// false when one came.
bool CommandGuard::SleepUntil(Clock::time_point until) {
    for (;;) {
        if (platform::StopSignals::Caught() != 0) return false;
        const Clock::time_point now = Clock::now();
        if (now >= until) return true;
        const auto step = std::min<Clock::duration>(until - now, std::chrono::milliseconds(50));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        const timespec pause{static_cast<time_t>(ns / 1000000000),
                             static_cast<long>(ns % 1000000000)};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace app
