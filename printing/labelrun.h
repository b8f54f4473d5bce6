// One print run of labels, whatever the port prints on, made by MakeRun for the port and its
// stock: the full screen's run takes labels with their copies as the screen steps through them
// (P pauses, Esc stops, the not-ready prompt), `vantorel print`'s takes the jobs one at a time
// with its own guard; either ends finished or given up, in one outcome that holds both the
// closing screen's words and the command's exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labels/labelfile.h"
#include "lists/cp437lines.h"
#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "platform/process/error.h"
#include "platform/process/exitcodes.h"
#include "printing/across.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"
#include "ui/stockpicture.h"

namespace printing {

// What the closing screen of a run says of it: where a file destination got the printout, or
// that nothing was sent and why; empty for a printout sent to a printer.
inline constexpr const char* kNothingSent = "Printing stopped: nothing was sent to the printer.";
std::string PrintedToFile(const std::string& file);

// What a run prints: labels, or the alignment pattern.
enum class RunOf { Labels, Pattern };

// What a run of `vantorel print` on a sheet or roll needs besides: the template with the
// options checked against it, how the labels are drawn, and the document format asked for.
struct PageSetup {
    pages::Template sheet;
    pages::RenderOptions options;
    std::optional<pages::Format> format;
};

// What the command line adds to a run, as it gave it: its output, its guard's wait and words,
// its streams, and how its labels are drawn or made into bytes.
struct CommandSetup {
    std::string output;  // -o: "-" for standard output (out), else a file; empty for the port
    double waitSeconds;  // how long a printer that is not ready is waited for
    bool progress;       // a line on err that counts the labels
    bool quiet;          // nothing said but the printer's trouble
    std::ostream& out;
    std::ostream& err;
    PageSetup pages;         // a sheet or roll: what it prints on
    lists::Cp437Rules text;  // how a list's Unicode lines become the bytes of continuous stock
};

// What a run needs: where it goes, what each port prints on, and the files; for the command
// line its options, without them the full screen's run.
struct PrintSetup {
    prn::Ports& ports;  // a command's -d already in them
    prn::Port port;
    Across across;  // continuous stock: 1-up or 2-up
    const PortStocks& stocks;
    dos::Files& files;
    std::optional<CommandSetup> command = std::nullopt;
    Pairing pairing = Pairing::OddLastAlone;  // how a label's copies pair up on 2-up stock
};

// How a run ended: the closing screen's words (empty for a printout sent to a printer), or for
// the command line the lines that tell how it went, each ended by a newline, for its caller to
// put on standard error; and the command line's exit status.
struct RunOutcome {
    std::string words;
    int status = platform::kExitOk;
};

class LabelRun {
public:
    // The copy about to print (from 1), for the screen's counter.
    using Progress = std::function<void(long copy)>;

    virtual ~LabelRun() = default;
    // Before the printer prompt: what the run prints on is checked (and for the screen's labels
    // a sheet asks where to start); refused with the words that end the run.
    virtual platform::Result<void> Begin(RunOf what) = 0;
    // Whether the run sees the labels of a check pass before Open: a command's sheet or roll
    // fits its font size to the longest line before the first page is drawn.
    virtual bool Measures() const { return false; }
    // A label of the check pass, when the run Measures.
    virtual void Measure(const PrintJob&) {}
    // Opens the destination where the run writes as it goes, for total labels where they are
    // counted (0: not known); false: nothing is to be added (Finish tells why).
    virtual bool Open(long total) = 0;
    // The picture of the stock the run fills with copies of a label.
    virtual ui::StockGeometry Geometry(long copies) const = 0;
    // A label with its copies, paired on 2-up stock as the setup says; false once the run takes
    // no more.
    virtual bool Add(const PrintJob& job, const Progress& progress = {}) = 0;
    // The alignment pattern (a run begun for it): a pitch of its lines, or a page of labels
    // with the pattern inside each; false once stopped.
    virtual bool AddPattern(std::string_view line) = 0;
    // Ends the run, stopped or not. read: refused with why, when a list did not read again as
    // it did when checked. What was written as the run went stays; what was to be sent at the
    // end is not sent after a stop (kNothingSent).
    virtual RunOutcome Finish(const platform::Result<void>& read = {}) = 0;
};

// The run of setup's port on the stock that port prints on: on continuous stock the printer's
// bytes to the port (or a command's -o) as they are made; on a sheet or roll the pages drawn to
// the port's destination or -o. A command's run is made while platform::StopSignals lives.
std::unique_ptr<LabelRun> MakeRun(const PrintSetup& setup);
// Whether the runs of port print on stock that is 1-up or 2-up, which start-up asks.
bool AsksAcross(const PortStocks& stocks, prn::Port port);

}  // namespace printing
