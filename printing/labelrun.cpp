#include "printing/labelrun.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/files/filewriter.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/terminal/console.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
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

// What the full screen's continuous run and the command line's do each their own way: how the
// port opens, the guard of the writes (the screen's P, Esc and not-ready prompt, or the command
// line's on standard error), and what the end of the run says.
class ContinuousEnds {
public:
    virtual ~ContinuousEnds() = default;
    // The run's printer for total labels; null: nothing is to be printed (End tells why).
    virtual std::unique_ptr<prn::Printer> Open(long total) = 0;
    // How many jobs go out together: the screen prints each label as it is given.
    virtual std::size_t PartSize() const = 0;
    // The guard of the jobs about to print, the screen's counter told each copy.
    virtual PrintGuard& GuardOf(const std::vector<PrintJob>& jobs,
                                const LabelRun::Progress& progress) = 0;
    // What the screen shows while the alignment pattern prints.
    virtual void BeforePattern() {}
    // Ends the run: printer is null when it never opened; completed, whether everything given
    // went out; read refused with why when a list did not read again as it did.
    virtual RunOutcome End(prn::Printer* printer, bool completed,
                           const platform::Result<void>& read) = 0;
};

// The full screen's ends: the not-ready prompt as the port opens, a ScreenGuard for each label,
// the closing screen's words.
class ScreenEnds final : public ContinuousEnds {
public:
    explicit ScreenEnds(const PrintSetup& setup) : ports_(setup.ports), port_(setup.port) {}

    std::unique_ptr<prn::Printer> Open(long) override { return OpenPrinter(ports_, port_); }
    std::size_t PartSize() const override { return 1; }
    PrintGuard& GuardOf(const std::vector<PrintJob>&, const LabelRun::Progress& progress) override {
        return guard_.emplace([progress](std::size_t, long copy) {
            if (progress) progress(copy);
        });
    }
    void BeforePattern() override {
        const ui::Dialog box = ui::OpenDialog(1, 3, 80, 13, {ui::kNoteFrame});
        box.Write(4, 2, ui::kProgressTitle, "Printing......");
        box.Write(4, 4, ui::kProgressText, "Press <any key> to stop printing.");
    }
    RunOutcome End(prn::Printer* printer, bool, const platform::Result<void>&) override {
        // Given up at the not-ready prompt: nothing was sent.
        if (!printer) return {kNothingSent, platform::kExitNotReady};
        ClosePrinter(*printer);
        return {printer->File().empty() ? std::string() : PrintedToFile(printer->File())};
    }

private:
    prn::Ports& ports_;
    const prn::Port port_;
    std::optional<ScreenGuard> guard_;
};

// The command line's ends: the port or -o, the CommandGuard, and the lines for standard error
// with the exit status.
class CommandEnds final : public ContinuousEnds {
public:
    explicit CommandEnds(const PrintSetup& setup)
        : command_(*setup.command),
          ports_(setup.ports),
          files_(setup.files),
          out_(command_.out),
          err_(command_.err),
          port_(setup.port),
          output_(command_.output),
          inPlace_(output_ == "-" || dos::IsHostStream(output_)) {}

    // -o: the printer's bytes go out as they are made, to standard output in place, to a file
    // through a temporary put in place once the run is whole.
    std::unique_ptr<prn::Printer> Open(long total) override {
        if (output_ == "-") {
            sink_ = std::make_unique<StandardOutput>(out_);
        } else if (!output_.empty()) {
            auto writer = dos::FileWriter::Open(files_, output_, {true});
            if (!writer) {
                openFault_ = writer.Error().what;
                return nullptr;
            }
            sink_ = std::move(writer).Value();
        }
        guard_ = std::make_unique<CommandGuard>(total, command_.waitSeconds, command_.progress,
                                                command_.quiet, err_);
        auto printer = !sink_ ? guard_->Open(ports_, port_) : prn::PrinterIntoSink(port_, *sink_);
        if (printer) file_ = printer->File();
        return printer;
    }

    // The jobs go out in parts, so that a list of any length is never held whole.
    std::size_t PartSize() const override { return 1024; }
    PrintGuard& GuardOf(const std::vector<PrintJob>& jobs, const LabelRun::Progress&) override {
        guard_->NextJobs(jobs);
        return *guard_;
    }

    RunOutcome End(prn::Printer* printer, bool completed,
                   const platform::Result<void>& read) override {
        if (!openFault_.empty()) {
            Say(openFault_);
            return {said_.str(), platform::kExitFailed};
        }
        std::string trouble;
        if (printer) {
            finished_ = guard_->Finish(*printer);
            if (!finished_) trouble = finished_.Error().what;
            if (!read) {
                completed = false;
                // A stop ends the reading too, and is told below.
                if (trouble.empty() && !Stopped()) trouble = read.Error().what;
            }
        }
        guard_->EndProgress();
        const int status = sink_ ? Written(read) : Printed(trouble, completed);
        return {said_.str(), status};
    }

private:
    // A line of the run's end, said once the run is over.
    void Say(const std::string& line) { said_ << kPrefix << line << '\n'; }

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
            Say("stopped; " +
                (inPlace_ ? std::to_string(guard.Printed(false)) + " of " + Labels(guard.Total()) +
                                " written to "
                          : std::string("nothing written to ")) +
                platform::Quoted(output_));
            return platform::ExitForSignal(sig);
        }
        if (!written) {
            Say(written.Error().what);
            return platform::kExitFailed;
        }
        if (!read) {
            Say(read.Error().what);
            return platform::kExitFailed;
        }
        if (!command_.quiet)
            said_ << kPrefix << Labels(guard.Total()) << " written to " << platform::Quoted(output_)
                  << '\n';
        return platform::kExitOk;
    }

    // The end of a run on the port: trouble is why the destination did not take it.
    int Printed(const std::string& trouble, bool completed) {
        CommandGuard& guard = *guard_;
        const std::string counted =
            std::to_string(guard.Printed(completed)) + " of " + Labels(guard.Total()) + " printed";
        int status = platform::kExitOk;
        if (!trouble.empty()) {
            Say(prn::PortLine(port_, platform::Quoted(ports_.DestinationOf(port_)),
                              platform::Quoted(trouble)));
            status = platform::kExitFailed;
        }
        if (guard.EndedAs() == CommandGuard::Ending::GaveUp) {
            Say(guard.GaveUpLine(port_, counted));
            return platform::kExitNotReady;
        }
        if (const int sig = platform::StopSignals::Caught()) {
            Say("stopped; " + counted);
            return platform::ExitForSignal(sig);
        }
        if (status == platform::kExitFailed && !completed) Say(counted);
        // A printout that went to a file names it.
        if (status == platform::kExitOk && !command_.quiet && !file_.empty())
            said_ << kPrefix << Labels(guard.Total()) << " printed to "
                  << platform::Quoted(RelativeToWorkingFolder(file_)) << '\n';
        else if (status == platform::kExitOk && !command_.quiet)
            said_ << kPrefix << Labels(guard.Total()) << " printed on " << prn::PortName(port_)
                  << " (" << platform::Quoted(ports_.DestinationOf(port_)) << ")\n";
        return status;
    }

    const CommandSetup& command_;
    prn::Ports& ports_;
    dos::Files& files_;
    std::ostream& out_;
    std::ostream& err_;
    std::ostringstream said_;  // the lines of the run's end
    const prn::Port port_;
    const std::string& output_;
    const bool inPlace_;
    std::string openFault_;  // why -o's file could not be opened
    std::unique_ptr<platform::ByteSink> sink_;
    platform::Result<void> finished_;  // how the printer's run ended
    std::unique_ptr<CommandGuard> guard_;
    std::string file_;  // the file the port's printout went to, if any
};

// The ends of a run of setup: the command line's when it has its options, else the screen's.
std::unique_ptr<ContinuousEnds> EndsOf(const PrintSetup& setup) {
    if (setup.command) return std::make_unique<CommandEnds>(setup);
    return std::make_unique<ScreenEnds>(setup);
}

// Continuous stock: the printer's bytes as the full screen's label printing makes them, each
// label's copies paired on 2-up stock as the setup says, to the port or -o as they are made,
// a part of jobs at a time through the guard of the run's ends.
class ContinuousRun final : public LabelRun {
public:
    explicit ContinuousRun(const PrintSetup& setup)
        : setup_(setup),
          ends_(EndsOf(setup_)),
          partSize_(ends_->PartSize()),
          converter_(setup_.command ? setup_.command->text : lists::Cp437Rules{}) {}

    platform::Result<void> Begin(RunOf) override { return {}; }

    bool Open(long total) override {
        printer_ = ends_->Open(total);
        completed_ = printer_ != nullptr;
        return completed_;
    }

    ui::StockGeometry Geometry(long copies) const override {
        return ContinuousGeometry(TwoUp(), copies);
    }

    // Copies pair up within a job only, so the parts print as one run would.
    // A list's Unicode lines become CP437 here, by the rules they were checked with; a line
    // that no longer converts means the list changed after its check, and nothing more goes.
    bool Add(const PrintJob& job, const Progress& progress) override {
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
        return ++used_ < partSize_ || PrintPart(progress);
    }

    // The pattern's pitch, after the jobs the part holds.
    bool AddPattern(std::string_view line) override {
        if (used_ > 0 && !PrintPart({})) return false;
        ends_->BeforePattern();
        GuardedPrinter out(*printer_, ends_->GuardOf({}, {}));
        completed_ = PatternPitch(out, line, TwoUp()) && out.Flush();
        return completed_;
    }

    RunOutcome Finish(const platform::Result<void>& given) override {
        const platform::Result<void> read =
            !given || !changed_ ? given : platform::Result<void>(platform::Refusal(kChanged));
        if (printer_ && completed_ && used_ > 0) PrintPart({});
        return ends_->End(printer_.get(), completed_, read);
    }

private:
    static constexpr const char* kChanged = "a list changed while it was read";

    bool TwoUp() const { return setup_.across == Across::Two; }

    // The jobs of the part, their buffers kept for the next part; a last part that is not
    // full is cut to its jobs.
    bool PrintPart(const Progress& progress) {
        if (used_ < part_.size()) part_.resize(used_);
        PrintGuard& guard = ends_->GuardOf(part_, progress);
        completed_ = RunPrint(*printer_, part_, setup_.across, setup_.pairing, guard).completed;
        used_ = 0;
        return completed_;
    }

    const PrintSetup setup_;
    const std::unique_ptr<ContinuousEnds> ends_;
    const std::size_t partSize_;
    const lists::Cp437Lines converter_;
    std::unique_ptr<prn::Printer> printer_;
    std::vector<PrintJob> part_;
    std::size_t used_ = 0;  // the jobs of part_ that are this part's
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
    if (continuous) return std::make_unique<ContinuousRun>(setup);
    return MakePageRun(setup);
}

}  // namespace printing
