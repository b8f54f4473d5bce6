#include "printing/printerport.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/halt.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagejob.h"
#include "printing/printerstatus.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace printing {

namespace {

void WriteAt(int x, int y, std::string_view text) {
    con::GotoXY(x, y);
    con::Write(text);
}

// A port line as the screen shows it: within columns 3 to 78, control characters blanked.
std::string ShownPortLine(prn::Port port, std::string_view destination,
                          std::string_view reason = {}) {
    std::string line = prn::PortLine(port, destination, reason);
    if (line.size() > 76) line.resize(76);
    for (char& c : line)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    return line;
}

// The line under the not-ready prompt that tells what is wrong: the port, its destination
// and the reason; empty when the reason is not known.
std::string TroubleLine(prn::Port port, std::string_view destination, std::string_view trouble) {
    return trouble.empty() ? std::string() : ShownPortLine(port, destination, trouble);
}

// The cells of columns x to x + width - 1 on a row, as they were before a prompt covered them.
class CellsUnder {
public:
    CellsUnder(int x, int y, int width) : x_(x), y_(y) {
        for (int i = 0; i < width; ++i) cells_.push_back(con::GetScreen().At(x + i, y));
    }
    // Puts them back, and the cursor after them, where spaces that erase the prompt leave it.
    void Restore() const {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            con::MutableScreen().At(x_ + int(i), y_) = cells_[i];
        con::GotoXY(x_ + int(cells_.size()), y_);
    }

private:
    int x_, y_;
    std::vector<con::Cell> cells_;
};

// The not-ready prompt on rows 10 and 11, with the reason on row 12 where it is known; returns
// the key that answered it. What the prompt covered (the picture of the stock on the Printing
// screen) comes back with the prompt's end.
keys::Key NotReadyPrompt(prn::Port port, std::string_view destination, std::string_view trouble) {
    const std::string why = TroubleLine(port, destination, trouble);
    const CellsUnder row10(3, 10, 61), row11(3, 11, 49), row12(3, 12, int(why.size()));
    con::TextColor(ui::kWarning);
    WriteAt(3, 10, "The Printer is not responding.  Press [ESC] to abort printing");
    WriteAt(3, 11, "or any other key when you have fixed the printer.");
    if (!why.empty()) {
        WriteAt(3, 12, why);
        con::GotoXY(3 + 49, 11);  // the cursor stays where the prompt leaves it
    }
    const keys::Key answer = con::ReadKey();
    row12.Restore();
    row10.Restore();
    row11.Restore();
    return answer;
}

bool KeyWaiting() { return con::KeyPressed(); }

// The wait while a print run ends (a printer command finishing its work): after a second it is
// shown on row 10, and Esc gives it up. Keys typed during the wait are taken; keys that were
// waiting before it (the key that stopped the manual's printout) stay for the next dialog.
class ClosingWait {
public:
    static constexpr std::string_view kShown =
        "Waiting for the printer to finish.  Press [ESC] to stop it.";

    ClosingWait() : since_(std::chrono::steady_clock::now()) {}
    ~ClosingWait() {
        if (shown_) WriteAt(3, 10, std::string(kShown.size(), ' '));
    }
    ClosingWait(const ClosingWait&) = delete;
    ClosingWait& operator=(const ClosingWait&) = delete;

    // How many of the waiting keys were there before the wait (all, when it never waited).
    std::size_t KeysBefore() const { return started_ ? keysBefore_ : con::Keys().size(); }

    // True once Esc has been typed during the wait.
    bool Esc() {
        if (!started_) {  // the keys waiting when the run first has to wait stay
            con::KeyPressed();
            keysBefore_ = con::Keys().size();
            started_ = true;
        }
        if (!shown_ && std::chrono::steady_clock::now() - since_ >= std::chrono::seconds(1)) {
            con::TextColor(ui::kWarning);
            WriteAt(3, 10, kShown);
            con::Flush();
            shown_ = true;
        }
        con::TakeInKeys();  // also behind the keys that stay
        con::KeyQueue& queue = con::Keys();
        bool esc = false;
        for (std::size_t i = keysBefore_; i < queue.size(); ++i)
            esc = esc || queue[i] == keys::kEsc;
        queue.resize(std::min(queue.size(), keysBefore_));
        return esc;
    }

private:
    std::chrono::steady_clock::time_point since_;
    std::size_t keysBefore_ = 0;
    bool started_ = false, shown_ = false;
};

}  // namespace

void AskPrinterOn(int top, int frameColour, int textColour, PromptPlacing placing) {
    constexpr std::string_view kWords =
        "Make sure printer is ON, and ON-LINE and paper is adjusted.";
    const ui::Dialog box = ui::OpenDialog(1, top, 80, top + 2, {frameColour, ui::Backdrop::Kept});
    if (placing == PromptPlacing::Centred)
        box.Center(2, textColour, kWords);
    else
        box.Write(3, 2, textColour, kWords);
    ui::GetKey();  // any key goes on to printing
}

void ShowPrintingCount(long copy, long copies, bool whole) {
    if (whole) {
        con::GotoXY(3, 5);
        con::TextColor(ui::kProgressText);
        con::Write("Printing #");
    }
    con::GotoXY(13, 5);
    con::TextColor(ui::kProgressCount);
    con::Write(copy);
    con::TextColor(ui::kProgressText);
    con::Write(" of ");
    con::TextColor(ui::kProgressCount);
    con::Write(copies);
}

prn::Port AskForPort(const prn::Ports& ports, const PortStocks& pageStocks) {
    // The menu's items are the ports by their numbers, and it always answers one of them.
    const auto portOfItem = [](int item) {
        const auto port = prn::PortOfNumber(item);
        return port ? port.Value() : prn::Port::Lpt1;
    };
    con::ClrScr();
    ui::PaintBackdrop();
    ui::MenuRequest portMenu = ui::StandardMenu(
        "Please select the port to which your printer is connected.", "Possible Ports:",
        {"- LPT1 - Use if printer is connected to parallel port 1 - Most Common",
         "- LPT2 - Use if printer is connected to parallel port 2"});
    portMenu.prefix = ui::MenuPrefix::Numbers;
    portMenu.left = 3;
    portMenu.margins = 1;
    // Under the box: where the highlighted port's output goes, within columns 3 to 78.
    std::size_t shown = 0;
    portMenu.onHighlight = [&](int item, int boxBottom) {
        const prn::Port port = portOfItem(item);
        // The stock stays shown whole: a long destination gives way to it.
        const std::string stock = "  stock: " + StockName(pageStocks.stocks[port]);
        std::string line = ShownPortLine(port, ports.DestinationOf(port));
        line.resize(std::min(line.size(), 76 - std::min<std::size_t>(76, stock.size())));
        line = (line + stock).substr(0, 76);
        const std::size_t width = std::max(shown, line.size());
        shown = line.size();
        line.resize(width, ' ');
        con::TextColor(ui::kPortDestination);
        WriteAt(3, boxBottom + 2, line);
    };
    return portOfItem(ui::ShowMenu(portMenu).choice);
}

ScreenGuard::ScreenGuard(Progress progress) : progress_(std::move(progress)) {}

bool ScreenGuard::BeforeWrite(prn::Printer&) { return GoOnAfterKeys(); }

bool GoOnAfterKeys() {
    if (!con::KeyPressed()) return true;
    const keys::Key key = keys::Capital(con::ReadKey());
    if (key == keys::OnePart('P')) {
        con::TextColor(ui::kPaused);
        constexpr std::string_view kPausedSay = "Press any key to resume printing...";
        const CellsUnder under(3, 10, int(kPausedSay.size()));
        WriteAt(3, 10, kPausedSay);
        con::ReadKey();   // any key resumes, Esc included
        under.Restore();  // the picture of the stock under the words comes back
    }
    return key != keys::kEsc;
}

bool ScreenGuard::NotReady(prn::Printer& printer, std::string_view reason) {
    // Any key but Esc is the user's word that the printer is fixed.
    return NotReadyPrompt(printer.Port(), printer.Destination(), reason) != keys::kEsc;
}

void ScreenGuard::BeforePitch(std::size_t job, long copy) {
    if (progress_) progress_(job, copy);
}

PrintGuard::WaitTest ScreenGuard::WriteWaitEnds() const { return KeyWaiting; }

bool AskPrinterFixed(prn::Port port, std::string_view destination, std::string_view trouble) {
    return NotReadyPrompt(port, destination, trouble) != keys::kEsc;
}

std::unique_ptr<prn::Printer> OpenPrinter(prn::Ports& ports, prn::Port port) {
    for (;;) {
        prn::Result<std::unique_ptr<prn::Printer>> printer = ports.Open(port);
        if (printer) return std::move(printer).Value();
        // A destination that cannot be opened is a printer that does not respond.
        const std::string& reason = printer.Error().what;
        if (NotReadyPrompt(port, ports.DestinationOf(port), reason) == keys::kEsc) return nullptr;
    }
}

void ClosePrinter(prn::Printer& printer) {
    std::string why;
    std::size_t held = 0;
    {
        ClosingWait wait;
        const prn::Result<void> finished = printer.Finish([&wait] { return wait.Esc(); });
        if (finished) return;
        why = finished.Error().what;
        held = wait.KeysBefore();
    }
    const std::string_view said = "The printer did not take the output.  Press any key to go on.";
    if (why.size() > 76) why.resize(76);  // columns 3 to 78
    con::TextColor(ui::kError);
    WriteAt(3, 10, said);
    WriteAt(3, 11, why);
    con::ReadKeyBehind(held);  // a key typed now: those that were waiting stay
    WriteAt(3, 10, std::string(said.size(), ' '));
    WriteAt(3, 11, std::string(why.size(), ' '));
}

void WriteUnguardedLine(prn::Printer& printer, std::string_view line) {
    std::string out(line);
    out.append("\r\n");
    prn::Result<void> sent = printer.Write(out, KeyWaiting);
    // A printer that takes nothing is waited for until a key stops the printout.
    while (!sent && sent.Error().code == EAGAIN && !con::KeyPressed())
        sent = printer.Write({}, KeyWaiting);
    if (!sent && sent.Error().code != EAGAIN) platform::IoErrorStop(sent.Error().code);
}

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

CommandGuard::CommandGuard(long total, double waitSeconds, bool progress, bool quiet,
                           std::ostream& err)
    : waitSeconds_(waitSeconds), progress_(progress), quiet_(quiet), err_(err), total_(total) {
    // Beyond a few decades a wait is as good as endless, and still fits the clock.
    const double capped = std::min(waitSeconds, 1e9);
    wait_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capped));
}

void CommandGuard::NextJobs(const std::vector<PrintJob>& jobs) {
    partBefore_ += before_.empty() ? 0 : before_.back() + lastCopies_;
    before_.clear();
    long count = 0;
    for (const PrintJob& job : jobs) {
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
            return PrinterReady(printer);
        });
    if (!ended) return back;
    ending_ = Ending::Failed;
    failure_ = printer.AskStatus().reason;
    if (failure_.empty()) failure_ = reason;
    return false;
}

void CommandGuard::Sent(std::size_t job, long copy) {
    const long jobsBefore = job < before_.size() ? before_[job]
                            : before_.empty()    ? 0
                                                 : before_.back() + lastCopies_;
    doneBefore_ = partBefore_ + jobsBefore + copy - 1;
}

void CommandGuard::BeforePitch(std::size_t job, long copy) {
    shown_ = partBefore_ + before_[job] + copy - 1;
    if (!progress_) return;
    const Clock::time_point now = Clock::now();
    if (shownWidth_ != 0 && now - shownAt_ < std::chrono::milliseconds(100)) return;
    shownAt_ = now;
    std::string line =
        "\rprinting label " + std::to_string(shown_ + 1) + " of " + std::to_string(total_);
    if (line.size() < shownWidth_) line.append(shownWidth_ - line.size(), ' ');
    shownWidth_ = line.size();
    err_ << line << std::flush;
}

// A write the printer is slow to take gets a moment after the signal that stops the run, so
// that it goes out whole on a printer that is at work; one that takes nothing is cut then.
PrintGuard::WaitTest CommandGuard::WriteWaitEnds() const {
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

}  // namespace printing
