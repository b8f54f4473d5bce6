#include "app/commandrun.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "app/barcodecommands.h"
#include "app/pagecommands.h"
#include "platform/files/filewriter.h"
#include "platform/files/hoststream.h"
#include "platform/process/stopsignals.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/printerport.h"
#include "printing/printrun.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";

bool Stopped() { return platform::StopSignals::Caught() != 0; }

prn::Port PortOf(const Print& print) { return print.port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1; }

// A host path as the user names it: relative to the working folder when it lies inside it.
std::string ShownPath(const std::string& path) {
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
class ContinuousCommandRun final : public CommandRun {
public:
    ContinuousCommandRun(const Print& print, prn::Ports& ports, dos::Files& files,
                         std::ostream& out, std::ostream& err, const CommandContext& context)
        : print_(print),
          ports_(ports),
          files_(files),
          out_(out),
          err_(err),
          context_(context),
          port_(PortOf(print)),
          output_(print_.pages.output),
          inPlace_(output_ == "-" || dos::IsHostStream(output_)) {}

    const Print& Reading() const override { return print_; }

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
        guard_ = std::make_unique<printing::CommandGuard>(
            total, print_.waitSeconds, context_.errIsTerminal && !print_.quiet, print_.quiet, err_);
        printer_ =
            !sink_ ? guard_->Open(ports_, port_) : prn::PrinterIntoSink(port_, *sink_, sinkFault_);
        if (!printer_) return false;
        file_ = printer_->File();
        completed_ = true;
        return true;
    }

    // The jobs go out in parts, so that a list of any length is never held whole; copies pair
    // up within a job only, so the parts print as one run would.
    bool Add(PrintJob&& job) override {
        part_.push_back(std::move(job));
        return part_.size() < kPart || PrintPart();
    }

    int Finish(const std::optional<std::string>& failure) override {
        if (!openFault_.empty()) {
            err_ << kPrefix << openFault_ << '\n';
            return kExitFailed;
        }
        std::string trouble;
        if (printer_) {
            if (completed_ && !part_.empty()) PrintPart();
            if (const prn::Result<void> finished = guard_->Finish(*printer_); !finished)
                trouble = finished.Error().what;
            if (failure) {
                completed_ = false;
                // A stop ends the reading too, and is told below.
                if (trouble.empty() && !Stopped()) trouble = *failure;
            }
        }
        guard_->EndProgress();
        return sink_ ? Written(failure) : Printed(trouble);
    }

private:
    static constexpr std::size_t kPart = 1024;

    bool PrintPart() {
        guard_->NextJobs(part_);
        const printing::Stock stock =
            print_.twoUp ? printing::Stock::TwoUp : printing::Stock::OneUp;
        completed_ =
            printing::RunPrint(*printer_, part_, stock, printing::Pairing::OddLastAlone, *guard_)
                .completed;
        part_.clear();
        return completed_;
    }

    // The end of a run into -o: a file is put in place only whole; what went out in place
    // stays.
    int Written(const std::optional<std::string>& failure) {
        printing::CommandGuard& guard = *guard_;
        const int sig = platform::StopSignals::Caught();
        platform::Result<void> written = sinkFault_ ? platform::Result<void>(*sinkFault_)
                                         : !inPlace_ && (sig || failure) ? platform::Result<void>()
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
            return kExitFailed;
        }
        if (failure) {
            guard.Say(*failure);
            return kExitFailed;
        }
        if (!print_.quiet)
            err_ << kPrefix << Labels(guard.Total()) << " written to " << platform::Quoted(output_)
                 << '\n';
        return kExitOk;
    }

    // The end of a run on the port: trouble is why the destination did not take it.
    int Printed(const std::string& trouble) {
        printing::CommandGuard& guard = *guard_;
        const std::string counted =
            std::to_string(guard.Printed(completed_)) + " of " + Labels(guard.Total()) + " printed";
        int status = kExitOk;
        if (!trouble.empty()) {
            guard.Say(prn::PortLine(port_, platform::Quoted(ports_.DestinationOf(port_)),
                                    platform::Quoted(trouble)));
            status = kExitFailed;
        }
        if (guard.EndedAs() == printing::CommandGuard::Ending::GaveUp) {
            guard.Say(guard.GaveUpLine(port_, counted));
            return kExitNotReady;
        }
        if (const int sig = platform::StopSignals::Caught()) {
            guard.Say("stopped; " + counted);
            return platform::ExitForSignal(sig);
        }
        if (status == kExitFailed && !completed_) guard.Say(counted);
        // A printout that went to a file names it.
        if (status == kExitOk && !print_.quiet && !file_.empty())
            err_ << kPrefix << Labels(guard.Total()) << " printed to "
                 << platform::Quoted(ShownPath(file_)) << '\n';
        else if (status == kExitOk && !print_.quiet)
            err_ << kPrefix << Labels(guard.Total()) << " printed on " << prn::PortName(port_)
                 << " (" << platform::Quoted(ports_.DestinationOf(port_)) << ")\n";
        return status;
    }

    const Print print_;
    prn::Ports& ports_;
    dos::Files& files_;
    std::ostream& out_;
    std::ostream& err_;
    const CommandContext& context_;
    const prn::Port port_;
    const std::string& output_;
    const bool inPlace_;
    std::string openFault_;  // why -o's file could not be opened
    std::unique_ptr<platform::ByteSink> sink_;
    std::optional<platform::Error> sinkFault_;
    std::unique_ptr<printing::CommandGuard> guard_;
    std::unique_ptr<prn::Printer> printer_;
    std::string file_;  // the file the port's printout went to, if any
    std::vector<PrintJob> part_;
    bool completed_ = false;
};

// A sheet or roll: the jobs are kept, since the font size fits the longest line before the
// first page is drawn, and set on pages at the end.
class PageCommandRun final : public CommandRun {
public:
    PageCommandRun(const Print& print, Print reading, pages::Template sheet, prn::Ports& ports,
                   dos::Files& files, std::ostream& out, std::ostream& err,
                   const CommandContext& context)
        : print_(print),
          reading_(std::move(reading)),
          sheet_(std::move(sheet)),
          ports_(ports),
          files_(files),
          out_(out),
          err_(err),
          context_(context) {}

    const Print& Reading() const override { return reading_; }
    bool Open(long) override { return true; }
    bool Add(PrintJob&& job) override {
        jobs_.push_back(std::move(job));
        return true;
    }
    // Nothing is drawn after a stop while the files were read, nor for a list that no longer
    // reads as it did.
    int Finish(const std::optional<std::string>& failure) override {
        if (const int sig = platform::StopSignals::Caught())
            return SayStopped(err_, sig, NothingDone(print_.pages.output));
        if (failure) {
            err_ << kPrefix << *failure << '\n';
            return kExitFailed;
        }
        return RunPagePrint(print_, sheet_, ports_, files_, jobs_, context_, out_, err_);
    }

private:
    const Print print_;
    const Print reading_;
    const pages::Template sheet_;
    prn::Ports& ports_;
    dos::Files& files_;
    std::ostream& out_;
    std::ostream& err_;
    const CommandContext& context_;
    std::vector<PrintJob> jobs_;
};

}  // namespace

std::variant<std::unique_ptr<CommandRun>, int> MakeCommandRun(const Print& print, prn::Ports& ports,
                                                              dos::Files& files, std::ostream& out,
                                                              std::ostream& err,
                                                              const CommandContext& context) {
    const auto usage = [&err](const std::string& what) {
        err << UsageFault("print", what).text;
        return kExitUsage;
    };
    auto stock = StockInForce(print.pages, print.port, context.settings);
    if (!stock) return usage(stock.Error().what);
    const std::string& output = print.pages.output;
    if (stock.Value().kind == pages::PageStock::Kind::Continuous) {
        std::string wrong = !print.pages.pageOnly.empty() ? print.pages.pageOnly.front()
                            : pages::FormatOfPath(output) ? "-o " + platform::Quoted(output)
                                                          : "";
        if (!wrong.empty())
            return usage(wrong +
                         " is for sheet and roll stock (--stock); continuous stock prints text");
        if (output == "-" && context.outIsTerminal) return usage(kOutputIsTerminal);
        return std::make_unique<ContinuousCommandRun>(print, ports, files, out, err, context);
    }
    if (const int status = CheckFont("print", print.pages, err); status != kExitOk) return status;
    auto sheet = PagePrintTemplate(print, stock.Value(), context, err);
    if (auto* status = std::get_if<int>(&sheet)) return *status;
    Print reading = print;
    if (const int status = AddBarcodeRule("print", std::get<pages::Template>(sheet), reading, err);
        status != kExitOk)
        return status;
    AddTextRule(std::get<pages::Template>(sheet), reading);
    reading.lists.unicode = true;  // a list's text reaches the page as the list writes it
    return std::make_unique<PageCommandRun>(print, std::move(reading),
                                            std::get<pages::Template>(std::move(sheet)), ports,
                                            files, out, err, context);
}

}  // namespace app
