#include "printing/labelrun.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/files/filewriter.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/terminal/console.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagecommandrun.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace printing {

namespace {

// Five lines of the alignment pattern (twice side by side on 2-up) and one empty: a label pitch.
bool PatternPitch(GuardedPrinter& out, std::string_view line, bool twoUp) {
    for (int n = 1; n <= 5; ++n)
        if (!PrintLine(out, line, twoUp)) return false;
    return out.WriteLine({}, 0);
}

// Continuous stock: the printer's bytes written as the run goes, a pitch at a time.
class ContinuousRun final : public LabelRun {
public:
    explicit ContinuousRun(const PrintSetup& setup) : setup_(setup) {}

    platform::Result<void> Begin(RunOf) override { return {}; }
    bool Open(long) override {
        printer_ = OpenPrinter(setup_.ports, setup_.port);
        return printer_ != nullptr;
    }
    ui::StockGeometry Geometry(long copies) const override {
        return ContinuousGeometry(TwoUp(), copies);
    }
    bool Add(const PrintJob& job, const Progress& progress) override {
        ScreenGuard guard([&progress](std::size_t, long copy) {
            if (progress) progress(copy);
        });
        return RunPrint(*printer_, {job}, setup_.across, setup_.pairing, guard).completed;
    }
    bool AddPattern(std::string_view line) override {
        const ui::Dialog box = ui::OpenDialog(1, 3, 80, 13, {ui::kNoteFrame});
        box.Write(4, 2, ui::kProgressTitle, "Printing......");
        box.Write(4, 4, ui::kProgressText, "Press <any key> to stop printing.");
        ScreenGuard guard;
        GuardedPrinter out(*printer_, guard);
        return PatternPitch(out, line, TwoUp());
    }
    RunOutcome Finish(const platform::Result<void>&) override {
        // Given up at the not-ready prompt: nothing was sent.
        if (!printer_) return {kNothingSent, platform::kExitNotReady};
        ClosePrinter(*printer_);
        return {printer_->File().empty() ? std::string() : PrintedToFile(printer_->File())};
    }

private:
    bool TwoUp() const { return setup_.across == Across::Two; }

    const PrintSetup setup_;
    std::unique_ptr<prn::Printer> printer_;
};

constexpr const char* kPrefix = "vantorel: ";

bool Stopped() { return platform::StopSignals::Caught() != 0; }

// A host path as the user names it: relative to the working folder when it lies inside it.
std::string RelativeToWorkingFolder(const std::string& path) {
    char* cwd = ::getcwd(nullptr, 0);
    std::string here = cwd ? cwd : "";
    std::free(cwd);
    if (!here.empty() && here.back() != '/') here += '/';
    return !here.empty() && path.rfind(here, 0) == 0 ? path.substr(here.size()) : path;
}

std::string Labels(long count) { return platform::Counted(count, "label"); }

// Continuous stock: the printer's bytes as the full screen's label printing makes them, each
// label's copies in pairs on 2-up stock, an odd last copy alone, to the port or -o as they are
// made.
class ContinuousCommandRun final : public LabelRun {
public:
    explicit ContinuousCommandRun(const PrintSetup& setup)
        : setup_(setup),
          command_(*setup_.command),
          ports_(setup.ports),
          files_(setup.files),
          out_(command_.out),
          err_(command_.err),
          port_(setup.port),
          output_(command_.output),
          inPlace_(output_ == "-" || dos::IsHostStream(output_)) {}

    platform::Result<void> Begin(RunOf) override { return {}; }

    // -o: the printer's bytes go out as they are made, to standard output in place, to a file
    // through a temporary put in place once the run is whole.
    bool Open(long total) override {
        if (output_ == "-") {
            sink_ = std::make_unique<StandardOutput>(out_);
        } else if (!output_.empty()) {
            auto writer = dos::FileWriter::Open(files_, output_, {true});
            if (!writer) {
                openFault_ = writer.Error().what;
                return false;
            }
            sink_ = std::move(writer).Value();
        }
        guard_ = std::make_unique<CommandGuard>(total, command_.waitSeconds, command_.progress,
                                                command_.quiet, err_);
        printer_ = !sink_ ? guard_->Open(ports_, port_) : prn::PrinterIntoSink(port_, *sink_);
        if (!printer_) return false;
        file_ = printer_->File();
        completed_ = true;
        return true;
    }

    ui::StockGeometry Geometry(long copies) const override {
        return ContinuousGeometry(setup_.across == Across::Two, copies);
    }

    // The jobs go out in parts, so that a list of any length is never held whole; copies pair
    // up within a job only, so the parts print as one run would.
    // A list's Unicode lines become CP437 here, by the rules they were checked with; a line
    // that no longer converts means the list changed after its check, and nothing more goes.
    bool Add(const PrintJob& job, const Progress&) override {
        if (used_ == part_.size()) part_.emplace_back();
        PrintJob& next = part_[used_];
        next.copies = job.copies;
        if (job.form == LineForm::Unicode) {
            const std::array<const std::string*, 4> from = labels::LinesOf(job.label);
            std::array<std::string*, 4> into = {&next.label.name, &next.label.first,
                                                &next.label.second, &next.label.third};
            for (std::size_t i = 0; i < 4; ++i)
                if (converter_.Convert(*from[i], job.exact, *into[i]).fault !=
                    lists::Cp437Line::Fault::None) {
                    changed_ = true;
                    return false;
                }
        } else {
            next.label = job.label;
        }
        return ++used_ < kPart || PrintPart();
    }

    // The pattern's pitch after what the parts hold, through the command's guard.
    bool AddPattern(std::string_view line) override {
        if (used_ > 0 && !PrintPart()) return false;
        GuardedPrinter out(*printer_, *guard_);
        completed_ = PatternPitch(out, line, setup_.across == Across::Two) && out.Flush();
        return completed_;
    }

    RunOutcome Finish(const platform::Result<void>& given) override { return {{}, Ended(given)}; }

private:
    static constexpr std::size_t kPart = 1024;
    static constexpr const char* kChanged = "a list changed while it was read";

    int Ended(const platform::Result<void>& given) {
        const platform::Result<void> read =
            !given || !changed_ ? given : platform::Result<void>(platform::Refusal(kChanged));
        if (!openFault_.empty()) {
            err_ << kPrefix << openFault_ << '\n';
            return platform::kExitFailed;
        }
        std::string trouble;
        if (printer_) {
            if (completed_ && used_ > 0) PrintPart();
            finished_ = guard_->Finish(*printer_);
            if (!finished_) trouble = finished_.Error().what;
            if (!read) {
                completed_ = false;
                // A stop ends the reading too, and is told below.
                if (trouble.empty() && !Stopped()) trouble = read.Error().what;
            }
        }
        guard_->EndProgress();
        return sink_ ? Written(read) : Printed(trouble);
    }

    // The jobs of the part, their buffers kept for the next part; a last part that is not
    // full is cut to its jobs.
    bool PrintPart() {
        if (used_ < part_.size()) part_.resize(used_);
        guard_->NextJobs(part_);
        completed_ = RunPrint(*printer_, part_, setup_.across, setup_.pairing, *guard_).completed;
        used_ = 0;
        return completed_;
    }

    // The end of a run into -o: a file is put in place only whole; what went out in place
    // stays.
    int Written(const platform::Result<void>& read) {
        CommandGuard& guard = *guard_;
        const int sig = platform::StopSignals::Caught();
        // The run into the sink ends with the sink's first fault.
        platform::Result<void> written = !finished_                    ? finished_
                                         : !inPlace_ && (sig || !read) ? platform::Result<void>()
                                                                       : sink_->Commit();
        if (sig) {
            guard.Say("stopped; " +
                      (inPlace_ ? std::to_string(guard.Printed(false)) + " of " +
                                      Labels(guard.Total()) + " written to "
                                : std::string("nothing written to ")) +
                      platform::Quoted(output_));
            return 128 + sig;
        }
        if (!written) {
            guard.Say(written.Error().what);
            return platform::kExitFailed;
        }
        if (!read) {
            guard.Say(read.Error().what);
            return platform::kExitFailed;
        }
        if (!command_.quiet)
            err_ << kPrefix << Labels(guard.Total()) << " written to " << platform::Quoted(output_)
                 << '\n';
        return platform::kExitOk;
    }

    // The end of a run on the port: trouble is why the destination did not take it.
    int Printed(const std::string& trouble) {
        CommandGuard& guard = *guard_;
        const std::string counted =
            std::to_string(guard.Printed(completed_)) + " of " + Labels(guard.Total()) + " printed";
        int status = platform::kExitOk;
        if (!trouble.empty()) {
            guard.Say(prn::PortLine(port_, platform::Quoted(ports_.DestinationOf(port_)),
                                    platform::Quoted(trouble)));
            status = platform::kExitFailed;
        }
        if (guard.EndedAs() == CommandGuard::Ending::GaveUp) {
            guard.Say(guard.GaveUpLine(port_, counted));
            return platform::kExitNotReady;
        }
        if (const int sig = platform::StopSignals::Caught()) {
            guard.Say("stopped; " + counted);
            return platform::ExitForSignal(sig);
        }
        if (status == platform::kExitFailed && !completed_) guard.Say(counted);
        // A printout that went to a file names it.
        if (status == platform::kExitOk && !command_.quiet && !file_.empty())
            err_ << kPrefix << Labels(guard.Total()) << " printed to "
                 << platform::Quoted(RelativeToWorkingFolder(file_)) << '\n';
        else if (status == platform::kExitOk && !command_.quiet)
            err_ << kPrefix << Labels(guard.Total()) << " printed on " << prn::PortName(port_)
                 << " (" << platform::Quoted(ports_.DestinationOf(port_)) << ")\n";
        return status;
    }

    const PrintSetup setup_;
    const CommandSetup& command_;
    prn::Ports& ports_;
    dos::Files& files_;
    std::ostream& out_;
    std::ostream& err_;
    const prn::Port port_;
    const std::string& output_;
    const bool inPlace_;
    std::string openFault_;  // why -o's file could not be opened
    std::unique_ptr<platform::ByteSink> sink_;
    platform::Result<void> finished_;  // how the printer's run ended
    std::unique_ptr<CommandGuard> guard_;
    std::unique_ptr<prn::Printer> printer_;
    std::string file_;  // the file the port's printout went to, if any
    std::vector<PrintJob> part_;
    std::size_t used_ = 0;  // the jobs of part_ that are this part's
    const lists::Cp437Lines converter_{command_.text};
    bool changed_ = false;
    bool completed_ = false;
};

}  // namespace

std::string PrintedToFile(const std::string& file) { return "Printed to " + file; }

bool AsksAcross(const PortStocks& stocks, prn::Port port) {
    return stocks.stocks[port].kind == pages::PageStock::Kind::Continuous;
}

std::unique_ptr<LabelRun> MakeRun(const PrintSetup& setup) {
    const bool continuous = AsksAcross(setup.stocks, setup.port);
    if (setup.command && continuous) return std::make_unique<ContinuousCommandRun>(setup);
    if (setup.command) return MakePageCommandRun(setup);
    if (continuous) return std::make_unique<ContinuousRun>(setup);
    return std::make_unique<PageRun>(setup);
}

}  // namespace printing
