#include "printing/printrun.h"

#include <cerrno>

#include "printing/printerstatus.h"

namespace printing {

labels::Label UnicodeLabel(const PrintJob& job) {
    if (job.form == LineForm::Unicode) return job.label;
    auto lines = labels::UnicodeLines(job.label);
    return {std::move(lines[0]), std::move(lines[1]), std::move(lines[2]), std::move(lines[3])};
}

GuardedPrinter::GuardedPrinter(prn::Printer& printer, PrintGuard& guard)
    : printer_(printer), guard_(guard), block_(guard.BlockSize()) {
    out_.reserve(block_);
}

bool GuardedPrinter::Write(std::string_view text, int width) { return Send(text, width, false); }

bool GuardedPrinter::WriteLine(std::string_view text, int width) { return Send(text, width, true); }

// The guard's say before a write: true to go on (the printer ready, or said to be fixed). A
// stop asked for before the not-ready question stands whatever answers the question.
bool GuardedPrinter::Check() {
    const bool goOn = guard_.BeforeWrite(printer_);
    return Ready() && goOn;
}

// The printer ready, or said to be fixed at the not-ready question.
bool GuardedPrinter::Ready() {
    if (PrinterReady(printer_)) return true;
    const bool fixed = guard_.NotReady(printer_, printer_.Trouble());
    printer_.ForgetStatus();  // said to be fixed: the next test asks the printer afresh
    return fixed;
}

bool GuardedPrinter::Send(std::string_view text, int width, bool lineEnd) {
    // A write gathered in a block asks the guard; the printer is asked once for the block.
    if (block_ > 0 ? !guard_.BeforeWrite(printer_) : !Check()) return false;
    const std::size_t len = text.size() < 255 ? text.size() : 255;
    const std::size_t field = width < 0 ? 0 : width > 255 ? 255 : std::size_t(width);
    if (block_ == 0) out_.clear();
    out_.append(len < field ? field - len : 0, ' ');
    // The whole text, then cut to its first 255: a copy of a length with no known bound is the
    // library's memcpy, much quicker on a short line than the copy a bounded one is inlined as.
    out_.append(text);
    out_.resize(out_.size() - (text.size() - len));
    if (lineEnd) out_.append("\r\n");
    return block_ > 0 || SendOut();
}

bool GuardedPrinter::Flush() { return out_.empty() || SendOut(); }

bool GuardedPrinter::SendOut() {
    if (block_ > 0 && !Ready()) return false;
    const PrintGuard::WaitTest waitEnds = guard_.WriteWaitEnds();
    prn::Result<void> sent = printer_.Write(out_, waitEnds);
    out_.clear();
    // Taken nothing of for now (EAGAIN) or refused: the rest follows once the guard has
    // answered (a refusal makes the printer not ready, so the guard asks whether it is fixed).
    while (!sent) {
        if (!Check()) return false;
        sent = printer_.Write({}, waitEnds);
    }
    return true;
}

bool PrintLine(GuardedPrinter& out, std::string_view text, bool pair) {
    if (!out.Write(text, 4)) return false;
    return pair ? out.WriteLine(text, 43) : out.WriteLine({}, 0);
}

bool PrintPitch(GuardedPrinter& out, const labels::Label& label, bool pair) {
    for (const std::string* text : labels::LinesOf(label))
        if (!PrintLine(out, *text, pair)) return false;
    return out.WriteLine({}, 0) && out.WriteLine({}, 0);
}

RunResult RunPrint(prn::Printer& printer, const std::vector<PrintJob>& jobs, Across across,
                   Pairing pairing, PrintGuard& guard) {
    GuardedPrinter out(printer, guard);
    RunResult result;
    const bool twoUp = across == Across::Two;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        const PrintJob& j = jobs[job];
        long step = 1;  // from the first pair on, the copies count in twos
        for (long copy = 1; copy <= j.copies; copy += step) {
            if (out.Full()) {
                if (!out.Flush()) return result;
                guard.Sent(job, copy);
            }
            guard.BeforePitch(job, copy);
            const bool pair = twoUp && (pairing == Pairing::AlwaysPairs || copy != j.copies);
            if (!PrintPitch(out, j.label, pair)) {
                // What passed the guard before the stop goes out as its own writes would have.
                if (out.Flush()) guard.Sent(job, copy);
                return result;
            }
            ++result.pitches;
            if (pair) step = 2;
        }
    }
    result.completed = out.Flush();
    if (result.completed) guard.Sent(jobs.size(), 1);
    return result;
}

}  // namespace printing
