// One print run of labels, whatever the port prints on, made by MakeRun for the stock: from the
// full screen it takes labels with their copies as the screen steps through them (P pauses, Esc
// stops), and ends finished or given up, with the note the closing screen shows; for
// `vantorel print` it takes the jobs one at a time and ends with the exit status.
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
#include "printing/across.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"
#include "ui/stockpicture.h"

namespace printing {

// What a run needs: where it goes, what each port prints on, and the files.
struct PrintSetup {
    prn::Ports& ports;
    prn::Port port;
    Across across;  // continuous stock: 1-up or 2-up
    const PortStocks& stocks;
    dos::Files& files;
};

// What the closing screen of a run says of it: where a file destination got the printout, or
// that nothing was sent and why; empty for a printout sent to a printer.
inline constexpr const char* kNothingSent = "Printing stopped: nothing was sent to the printer.";
std::string PrintedToFile(const std::string& file);

// What a run prints: labels, or the alignment pattern.
enum class RunOf { Labels, Pattern };

class LabelRun {
public:
    // The copy about to print (from 1), for the screen's counter.
    using Progress = std::function<void(long copy)>;

    virtual ~LabelRun() = default;
    // Before the printer prompt: what the run prints on is checked (and for labels a sheet asks
    // where to start); refused with the note that ends the run.
    virtual platform::Result<void> Begin(RunOf what) = 0;
    // Opens the destination where the run writes as it goes; false: given up at the not-ready
    // prompt (the note is kNothingSent).
    virtual bool Open() = 0;
    // The picture of the stock the run fills with copies of a label.
    virtual ui::StockGeometry Geometry(long copies) const = 0;
    // Copies of a label, paired on 2-up as pairing says; false once the run is stopped.
    virtual bool Add(const labels::Label& label, long copies, Pairing pairing,
                     const Progress& progress) = 0;
    // The alignment pattern (a run begun for it): a pitch of its lines, or a page of label
    // outlines with the pattern inside each; false once stopped.
    virtual bool AddPattern(std::string_view line) = 0;
    // Ends the run, stopped or not: the closing screen's note. What was written as the run went
    // stays; what was to be sent at the end is not sent after a stop (kNothingSent).
    virtual std::string Finish() = 0;
};

// The run of setup's port on the stock that port prints on.
std::unique_ptr<LabelRun> MakeRun(const PrintSetup& setup);
// What a run of `vantorel print` on a sheet or roll needs besides: the template with the
// options checked against it, how the labels are drawn, and the document format asked for.
struct PageSetup {
    pages::Template sheet;
    pages::RenderOptions options;
    std::optional<pages::Format> format;
};

// What the run of `vantorel print` needs, as the command line gave it.
struct CommandSetup {
    prn::Ports& ports;  // -d already in them
    prn::Port port;
    dos::Files& files;
    std::string output;  // -o: "-" for standard output (out), else a file; empty for the port
    bool twoUp;          // continuous stock 2-up
    double waitSeconds;  // how long a printer that is not ready is waited for
    bool progress;       // a line on err that counts the labels
    bool quiet;          // nothing said but the printer's trouble
    std::ostream& out;
    std::ostream& err;
    PageSetup pages;         // a sheet or roll: what it prints on
    lists::Cp437Rules text;  // how a list's Unicode lines become the bytes of continuous stock
};

class CommandRun {
public:
    virtual ~CommandRun() = default;
    // Opens the output for total labels, once every file has been checked; false: nothing is
    // to be added (Finish tells why).
    virtual bool Open(long total) = 0;
    // Whether the run sees the jobs of the check pass, before Open: a sheet or roll fits its
    // font size to the longest line before the first page is drawn.
    virtual bool Measures() const = 0;
    // A job of the check pass, when the run Measures.
    virtual void Measure(const PrintJob& job) = 0;
    // The next job; false once the run takes no more.
    virtual bool Add(const PrintJob& job) = 0;
    // Ends the run, and tells on err how it went: the exit status. read: refused with why, when
    // a list did not read again as it did when checked.
    virtual int Finish(const platform::Result<void>& read) = 0;
};

// The run of `vantorel print` on stock: on continuous stock the printer's bytes to the port or
// -o as they are made; on a sheet or roll the pages drawn as the jobs come, to -o or the port's
// document. Made while platform::StopSignals lives.
std::unique_ptr<CommandRun> MakeRun(const CommandSetup& setup, const pages::PageStock& stock);
// Whether the runs of port print on stock that is 1-up or 2-up, which start-up asks.
bool AsksAcross(const PortStocks& stocks, prn::Port port);

}  // namespace printing
