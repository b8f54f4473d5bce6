// The print run without a screen: labels laid out on paper one pitch at a time and sent to an
// open printer through guarded writes. What happens between the writes (a pause, a stop, a
// printer that does not respond, the progress shown) is the guard's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "labels/labelfile.h"
#include "platform/printer/printerdev.h"
#include "printing/across.h"

namespace printing {

// How a job's lines are written: CP437, the format of a label file and of the screen, or the
// Unicode text (UTF-8) of a list's row read for page stock.
enum class LineForm { Cp437, Unicode };

// One label and how many copies of it to print.
struct PrintJob {
    labels::Label label;
    long copies = 1;
    std::string code = {};  // the barcode's data (UTF-8) on page stock; empty: none
    LineForm form = LineForm::Cp437;
    bool exact = false;  // Unicode lines of the export's own columns: control characters kept
};

// The job's label with its lines as Unicode text, as pages draw them.
labels::Label UnicodeLabel(const PrintJob& job);

// How copies pair up on 2-up stock: label printing prints an odd last copy alone on the left;
// the batch run steps every count in twos and prints a pair at every step.
enum class Pairing { OddLastAlone, AlwaysPairs };

// What drives a run: before every write it may pause or stop the run, and it decides what
// happens while the printer is not ready.
class PrintGuard {
public:
    // Ends the wait of a write that the destination takes nothing of (null: only the stall
    // limit ends it).
    using WaitTest = bool (*)();

    virtual ~PrintGuard() = default;
    // Before every write; false stops the run.
    [[nodiscard]] virtual bool BeforeWrite(prn::Printer& printer) = 0;
    // The printer is not ready (reason: why, where known); true when the run is to go on.
    [[nodiscard]] virtual bool NotReady(prn::Printer& printer, std::string_view reason) = 0;
    // Before every label pitch: job is the index in the run's list, copy the first copy
    // number of the pitch (counting from 1).
    virtual void BeforePitch([[maybe_unused]] std::size_t job, [[maybe_unused]] long copy) {}
    virtual WaitTest WriteWaitEnds() const { return nullptr; }
    // How many bytes a run may gather before they go out in one write: 0 sends every write at
    // once (the full screen, where a slow printer keeps pace with the counter on the screen).
    virtual std::size_t BlockSize() const { return 0; }
    // What was gathered has gone out: every pitch before job's copy (job past the run's last:
    // all of them) is sent whole.
    virtual void Sent([[maybe_unused]] std::size_t job, [[maybe_unused]] long copy) {}
};

// Writes text right-aligned in a field through the guard. Each write asks the guard first and
// goes to the destination in one call. A write the destination takes nothing of for now is
// finished after the guard has had its say; a refused write makes the printer not ready, and
// its rest goes out when the guard says at the not-ready question that the printer is fixed.
// Nothing is dropped: a write either goes out whole or the run stops.
class GuardedPrinter {
public:
    GuardedPrinter(prn::Printer& printer, PrintGuard& guard);

    // text (at most 255 characters) right-aligned in width columns: shorter text gets spaces
    // in front, longer text goes out whole. False once the run is to stop: a stop seen before
    // the write sends nothing of it.
    [[nodiscard]] bool Write(std::string_view text, int width);
    // The same, followed by CR LF.
    [[nodiscard]] bool WriteLine(std::string_view text, int width);
    // With a block (the guard's BlockSize) the writes are gathered, each having passed the
    // guard, until the caller flushes them: false once the run is to stop.
    [[nodiscard]] bool Flush();
    // Whether the writes gathered fill a block.
    bool Full() const { return block_ > 0 && out_.size() >= block_; }

private:
    bool Check();
    bool Ready();
    bool Send(std::string_view text, int width, bool lineEnd);
    bool SendOut();

    prn::Printer& printer_;
    PrintGuard& guard_;
    const std::size_t block_;
    std::string out_;  // the bytes of the current write or block, its buffer kept between writes
};

// One printed line of a pitch: text right-aligned in 4 columns, then, for a pair, again
// right-aligned in 43 (so that it starts in column 44), then the line end.
[[nodiscard]] bool PrintLine(GuardedPrinter& out, std::string_view text, bool pair);

// One label pitch: the four lines of label (alone on the left, or a pair side by side) and two
// empty lines. False at the first write answered with a stop; nothing more is written then.
[[nodiscard]] bool PrintPitch(GuardedPrinter& out, const labels::Label& label, bool pair);

struct RunResult {
    bool completed = false;  // false: stopped by the guard
    long pitches = 0;        // label pitches sent whole
};

// Prints every job's copies in list order, a pitch at a time, one or two across, paired as
// pairing says; what a block holds goes out before it returns.
RunResult RunPrint(prn::Printer& printer, const std::vector<PrintJob>& jobs, Across across,
                   Pairing pairing, PrintGuard& guard);

}  // namespace printing
