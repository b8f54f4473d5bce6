// The guard of `vantorel print`: a print run on standard error instead of the screen. While the
// printer is not ready it says so once, tries again every half second and gives up after the
// wait; a run that can take nothing more ends at once. Ctrl+C (SIGTERM, SIGHUP) ends the run at
// once: the write in progress has half a second to go out whole, and the destination is given
// up (a printing command ended, a spooled job cancelled).
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printerdev.h"
#include "platform/process/stopsignals.h"
#include "printing/printrun.h"

namespace app {

class CommandGuard : public printing::PrintGuard {
public:
    // GaveUp: the printer stayed not ready; Signal: stopped by a signal; Failed: the run can
    // take nothing more (a command that has ended), its reason told by Finish.
    enum class Ending { Running, GaveUp, Signal, Failed };

    // jobs: what the run prints, for counting its labels. progress: a line on err that counts
    // the labels, at most ten times a second. quiet: nothing said but the printer's trouble.
    CommandGuard(const std::vector<printing::PrintJob>& jobs, double waitSeconds, bool progress,
                 bool quiet, std::ostream& err);
    // A run printed in parts: total labels in all, each part told by NextJobs before it prints.
    CommandGuard(long total, double waitSeconds, bool progress, bool quiet, std::ostream& err);
    // The jobs of the next part, counted on from the labels of the parts before.
    void NextJobs(const std::vector<printing::PrintJob>& jobs);

    [[nodiscard]] bool BeforeWrite(prn::Printer& printer) override;
    [[nodiscard]] bool NotReady(prn::Printer& printer, std::string_view reason) override;
    void BeforePitch(std::size_t job, long copy) override;
    WaitTest WriteWaitEnds() const override;

    // Opens the run of port, waiting as for a printer that is not ready while it cannot be
    // opened; nullptr when given up or stopped.
    std::unique_ptr<prn::Printer> Open(prn::Ports& ports, prn::Port port);
    // Waits while port is not ready, as for the printer of a run; false when given up or
    // stopped (EndedAs tells which).
    bool AwaitReady(prn::Ports& ports, prn::Port port);
    // Ends the run so that what was sent stays sent, or says why the destination did not take
    // the output (always given for a run that ended as Failed). A printing command still at
    // work is waited for (said after a second) until a signal comes; a run stopped by one is
    // given up at once.
    prn::Result<void> Finish(prn::Printer& printer);

    Ending EndedAs() const { return ending_; }
    long Total() const { return total_; }
    // The labels of the pitches sent whole: all of them when the run completed.
    long Printed(bool completed) const { return completed ? total_ : doneBefore_; }
    // The line of a port that stayed not ready: "LPT1 still not ready after 30 seconds; " and
    // what was printed.
    std::string GaveUpLine(prn::Port port, const std::string& printed) const;
    // A message line on err, after the progress line is cleared away.
    void Say(const std::string& line);
    // Clears the progress line away.
    void EndProgress();

private:
    using Clock = std::chrono::steady_clock;
    // Waits until retry() is true, trying every half second; false when the wait (counted from
    // start, the first try) ran out or a signal came first. The line for the not-ready printer
    // of port (printing to destination) is said first.
    template <class Retry>
    bool WaitFor(prn::Port port, std::string_view destination, std::string_view reason,
                 Clock::time_point start, Retry retry);
    bool SleepUntil(Clock::time_point until);
    // Asked while a run ends: true to give it up.
    bool FinishGivenUp();

    Clock::time_point finishStart_;
    bool finishShown_ = false;
    std::string failure_;  // why a run that can take nothing more ended

    std::vector<long> before_;  // the labels of the jobs before each job
    double waitSeconds_;
    Clock::duration wait_;
    bool progress_, quiet_;
    std::ostream& err_;
    long total_ = 0;
    long doneBefore_ = 0;  // the labels before the latest pitch
    long partBefore_ = 0;  // the labels of the parts before the current one
    long lastCopies_ = 0;  // the copies of the current part's last job
    std::size_t shownWidth_ = 0;
    Clock::time_point shownAt_;
    Ending ending_ = Ending::Running;
};

}  // namespace app
