// The printer port choice, and the printer on the screen: the print run's opening and end, and
// the guard of the printing dialogs; and the guard of `vantorel print`, on standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printerdev.h"
#include "platform/process/stopsignals.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"

namespace printing {

// Lets the user choose LPT1 or LPT2; the row under the menu shows where the highlighted
// port's output goes and the stock it prints on.
prn::Port AskForPort(const prn::Ports& ports, const PortStocks& pageStocks = {});

// Where the words of the printer-on prompt stand on the middle row of its box.
enum class PromptPlacing { FromColumn3, Centred };

// The prompt before a print run: a box of rows top to top + 2 in the frame colour and on its
// middle row "Make sure printer is ON, and ON-LINE and paper is adjusted." in the text colour;
// any key goes on.
void AskPrinterOn(int top, int frameColour, int textColour, PromptPlacing placing);

// The counter of a print run on row 5: "Printing #copy of copies". With whole, the words from
// column 3; without, only what follows "Printing #" is written again (it stands already).
void ShowPrintingCount(long copy, long copies, bool whole);

// Takes a waiting key, as between the writes of a run: P pauses until the next key ("Press any
// key to resume printing..." on row 10), Esc stops (false), others are ignored.
[[nodiscard]] bool GoOnAfterKeys();

// The not-ready prompt for a printer that cannot take a job (trouble: why, shown on row 12);
// true when the user says it is fixed, false for Esc.
[[nodiscard]] bool AskPrinterFixed(prn::Port port, std::string_view destination,
                                   std::string_view trouble);

// The guard of the printing dialogs. A waiting key is taken before each write: P pauses until
// the next key ("Press any key to resume printing..." on row 10), Esc stops, others are
// ignored. A printer that is not ready gets the not-ready prompt on rows 10 and 11, with the
// reason on row 12 where it is known; Esc there stops. Progress is shown through the callback.
class ScreenGuard : public PrintGuard {
public:
    using Progress = std::function<void(std::size_t job, long copy)>;
    explicit ScreenGuard(Progress progress = {});

    [[nodiscard]] bool BeforeWrite(prn::Printer& printer) override;
    [[nodiscard]] bool NotReady(prn::Printer& printer, std::string_view reason) override;
    void BeforePitch(std::size_t job, long copy) override;
    // A key typed while the printer takes nothing is answered at once.
    WaitTest WriteWaitEnds() const override;

private:
    Progress progress_;
};

// Opens the print run of port. While its destination cannot be opened the not-ready prompt
// asks; Esc gives the run up (nullptr), another key tries again. Going out of scope unfinished
// gives the run up (a spooled job cancelled, a command ended).
std::unique_ptr<prn::Printer> OpenPrinter(prn::Ports& ports, prn::Port port);

// Ends the print run. A printer command still at work is waited for (shown on row 10 after a
// second); Esc gives it up. A close that fails is shown with its reason until a key.
void ClosePrinter(prn::Printer& printer);

// Unguarded output for the documentation printout: a failure ends the program through the
// input/output error stop. While the printer takes nothing it is waited for; a key pressed
// then ends the wait (the caller's key test stops the printout).
void WriteUnguardedLine(prn::Printer& printer, std::string_view line);

// The guard of `vantorel print`: a print run on standard error instead of the screen. While the
// printer is not ready it says so once, tries again every half second and gives up after the
// wait; a run that can take nothing more ends at once. Ctrl+C (SIGTERM, SIGHUP) ends the run at
// once: the write in progress has half a second to go out whole, and the destination is given
// up (a printing command ended, a spooled job cancelled).
class CommandGuard : public PrintGuard {
public:
    // GaveUp: the printer stayed not ready; Signal: stopped by a signal; Failed: the run can
    // take nothing more (a command that has ended), its reason told by Finish.
    enum class Ending { Running, GaveUp, Signal, Failed };

    // A run printed in parts: total labels in all, each part told by NextJobs before it prints.
    // progress: a line on err that counts the labels, at most ten times a second. quiet: nothing
    // said but the printer's trouble.
    CommandGuard(long total, double waitSeconds, bool progress, bool quiet, std::ostream& err);
    // The jobs of the next part, counted on from the labels of the parts before.
    void NextJobs(const std::vector<PrintJob>& jobs);

    [[nodiscard]] bool BeforeWrite(prn::Printer& printer) override;
    [[nodiscard]] bool NotReady(prn::Printer& printer, std::string_view reason) override;
    void BeforePitch(std::size_t job, long copy) override;
    WaitTest WriteWaitEnds() const override;
    // The command line writes in blocks: one call of the destination for many label pitches.
    std::size_t BlockSize() const override { return kBlock; }
    void Sent(std::size_t job, long copy) override;
    static constexpr std::size_t kBlock = 64 * 1024;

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
    long doneBefore_ = 0;  // the labels of the pitches sent whole
    long shown_ = 0;       // the labels before the latest pitch, for the progress line
    long partBefore_ = 0;  // the labels of the parts before the current one
    long lastCopies_ = 0;  // the copies of the current part's last job
    std::size_t shownWidth_ = 0;
    Clock::time_point shownAt_;
    Ending ending_ = Ending::Running;
};

}  // namespace printing
