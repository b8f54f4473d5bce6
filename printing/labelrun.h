// One print run of labels from the full screen, whatever the port prints on: made by MakeRun for
// the port's stock, it takes labels with their copies as the screen steps through them (P
// pauses, Esc stops), and ends finished or given up, with the note the closing screen shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"
#include "printing/stock.h"
#include "ui/stockpicture.h"

namespace printing {

// What a run needs: where it goes, what each port prints on, and the files.
struct PrintSetup {
    prn::Ports& ports;
    prn::Port port;
    Stock across;  // continuous stock: 1-up or 2-up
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
    // where to start); the note that ends the run, or empty to go on.
    virtual std::string Begin(RunOf what) = 0;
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
// Whether the runs of port print on stock that is 1-up or 2-up, which start-up asks.
bool AsksAcross(const PortStocks& stocks, prn::Port port);

}  // namespace printing
