#include "printing/pagerun.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "lists/codetemplate.h"
#include "pages/renderer.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/terminal/console.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/labelprint.h"
#include "printing/pagejob.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace printing {

namespace {

constexpr const char* kPrefix = "vantorel: ";
// GuardedPrinter::Send cuts its text at 255 characters and still reports success, so a larger
// piece would lose its tail unnoticed.
constexpr std::size_t kChunk = 255;  // the most a guarded write takes at once

double Mm(double points) { return points / pages::kPointsPerMm; }

bool StopCaught() { return platform::StopSignals::Caught() != 0; }

// A spooler that did not answer for the whole wait, or a wait ended by a stop signal.
bool SpoolerSilent(const platform::Error& error) {
    return error.code == ETIMEDOUT || error.code == EINTR;
}

std::string LabelsOnPages(const pages::RenderSummary& s) {
    return platform::Counted(s.labels, "label") + " on " + platform::Counted(s.pages, "page");
}

// What a page run draws on: the template, how its labels are drawn, and the barcode's strip
// for the screen's picture.
struct PageSheet {
    pages::Template sheet;
    pages::RenderOptions options;
    std::optional<pages::Rect> strip;
};

// What the full screen's page run and the command line's do each their own way: what the run
// prints on, whether the labels are kept for the end (the screen) or drawn as they come (the
// command, which measures them in its check pass), the prompts or waits before the document
// opens and where it goes, and what the end says.
class PageEnds {
public:
    virtual ~PageEnds() = default;
    // Before the printer prompt: sheet filled in, or refused with the words that end the run.
    virtual platform::Result<void> Begin(RunOf, PageSheet&) { return {}; }
    // Whether the labels are kept and drawn at Finish, rather than drawn as they are added.
    virtual bool Keeps() const = 0;
    // A label about to be taken: the barcode's data it carries, or none once the run is
    // stopped (the screen's counter and keys are seen here).
    virtual std::optional<std::string> Take(const PrintJob& job, const LabelRun::Progress&) {
        return job.code;
    }
    // The document's format, the destination ready for it; none: the run ends as Told says.
    virtual std::optional<pages::Format> Format() = 0;
    // The page renderer cannot be loaded: the run ends as Told says.
    virtual void WithoutRenderer(const std::string& why) = 0;
    // Where a document of format on sheet goes; a fault the run ends with (or as Told says).
    virtual platform::Result<std::unique_ptr<JobOutput>> Output(pages::Format format,
                                                                const pages::Template& sheet) = 0;
    // Whether End commits the output itself, once it knows that the run was not stopped.
    virtual bool CommitsLast() const { return false; }
    // The document drawn and committed (its summary) or given up (the fault), output null when
    // it never opened: how the run ended, or none to draw the kept labels again.
    virtual std::optional<RunOutcome> End(const platform::Result<pages::RenderSummary>& drawn,
                                          std::unique_ptr<JobOutput> output) = 0;
    // How the run ended before its document was drawn, where it did.
    const std::optional<RunOutcome>& Told() const { return told_; }

protected:
    std::nullopt_t Tell(RunOutcome outcome) {
        told_ = std::move(outcome);
        return std::nullopt;
    }

private:
    std::optional<RunOutcome> told_;
};

// The run on page stock: the page renderer's job drawn into the ends' output and committed
// once whole; dropped uncommitted, the output is given up.
class PageRun final : public LabelRun {
public:
    PageRun(std::unique_ptr<PageEnds> ends, PageSheet page)
        : ends_(std::move(ends)), page_(std::move(page)) {}

    platform::Result<void> Begin(RunOf what) override { return ends_->Begin(what, page_); }
    bool Measures() const override { return !ends_->Keeps(); }
    void Measure(const PrintJob& job) override {
        if (OpenJob()) job_->Measure(UnicodeLabel(job));
    }
    bool Open(long) override { return ends_->Keeps() || (Prepare() && StartDocument()); }

    ui::StockGeometry Geometry(long copies) const override {
        return SheetGeometry(page_.sheet, page_.options.placement.first, copies, page_.strip);
    }

    bool Add(const PrintJob& job, const Progress& progress) override {
        std::optional<std::string> code = ends_->Take(job, progress);
        if (!code) return false;
        if (!ends_->Keeps())
            return job_->Draw(UnicodeLabel(job), static_cast<int>(job.copies), *code);
        kept_.push_back(job);
        kept_.back().code = std::move(*code);
        return true;
    }

    // A page of labels with the pattern's line inside each.
    bool AddPattern(std::string_view line) override {
        const std::string text(line);
        PrintJob pattern{{text, text, text, text}, page_.sheet.LabelsPerSheet()};
        if (!ends_->Keeps())
            return job_->Draw(UnicodeLabel(pattern), static_cast<int>(pattern.copies), {});
        kept_.push_back(std::move(pattern));
        return true;
    }

    RunOutcome Finish(const platform::Result<void>& read) override {
        if (!ends_->Keeps()) return *Ended(read);
        // The kept labels are whole: a destination fixed at the prompt gets them drawn again.
        if (!Prepare()) return *ends_->Told();
        for (;;) {
            if (StartDocument())
                for (const PrintJob& job : kept_)
                    if (!job_->Draw(UnicodeLabel(job), static_cast<int>(job.copies), job.code))
                        break;
            if (std::optional<RunOutcome> outcome = Ended({})) return *outcome;
        }
    }

private:
    // Before the document opens: the destination ready, its format, the renderer at hand.
    bool Prepare() {
        format_ = ends_->Format();
        if (!format_) return false;
        if (auto renderer = pages::LoadRenderer(); !renderer) {
            ends_->WithoutRenderer(renderer.Error().what);
            return false;
        }
        return true;
    }

    // The renderer's job on the run's sheet, opened once; false: jobFault_ says why.
    bool OpenJob() {
        if (job_ || jobFault_) return job_ != nullptr;
        auto renderer = pages::LoadRenderer();
        if (!renderer) {
            jobFault_ = renderer.Error();
            return false;
        }
        auto job = renderer.Value()->openJob(page_.sheet, page_.options);
        if (job)
            job_ = std::move(job).Value();
        else
            jobFault_ = job.Error();
        return job_ != nullptr;
    }

    // The output opened and the job's first page begun in it; false: fault_ says why. Kept
    // labels are measured here, in a job of their own each time they are drawn.
    bool StartDocument() {
        fault_.reset();
        if (ends_->Keeps()) {
            job_.reset();
            jobFault_.reset();
            if (OpenJob())
                for (const PrintJob& job : kept_) job_->Measure(UnicodeLabel(job));
        }
        auto opened = ends_->Output(*format_, page_.sheet);
        if (!opened) {
            fault_ = opened.Error();
            return false;
        }
        output_ = std::move(opened).Value();
        if (!OpenJob()) {
            fault_ = *jobFault_;
            return false;
        }
        if (auto started = job_->Start(output_->Output()); !started) {
            fault_ = started.Error();
            return false;
        }
        return true;
    }

    // The document's last page and its commit, as the ends tell them; none: drawn again.
    std::optional<RunOutcome> Ended(const platform::Result<void>& read) {
        if (const std::optional<RunOutcome>& told = ends_->Told()) return *told;
        if (!fault_ && !output_) fault_ = platform::Error{EINVAL, "the run was not opened"};
        // A list that no longer reads as it did gives the document up, as a stop does.
        if (!fault_ && !read) fault_ = read.Error();
        platform::Result<pages::RenderSummary> drawn =
            fault_ ? platform::Result<pages::RenderSummary>(*fault_) : job_->Finish();
        // What the ends commit last is sent only once they know the run was not stopped.
        if (drawn && !ends_->CommitsLast())
            if (auto committed = output_->Commit(); !committed) drawn = committed.Error();
        return ends_->End(drawn, std::move(output_));
    }

    const std::unique_ptr<PageEnds> ends_;
    PageSheet page_;
    std::vector<PrintJob> kept_;  // the screen's labels, drawn at Finish
    std::optional<pages::Format> format_;
    std::unique_ptr<pages::LabelJob> job_;
    std::optional<platform::Error> jobFault_;  // why the job cannot be drawn at all
    std::unique_ptr<JobOutput> output_;
    std::optional<platform::Error> fault_;  // why the document was given up before its end
};

// The guarded printer as a sink: the document in writes of at most kChunk bytes, each asked of
// the guard first (P pauses, Esc stops, the not-ready prompt).
class GuardedSink final : public platform::ByteSink {
public:
    explicit GuardedSink(GuardedPrinter& out) : out_(out) {}
    platform::Result<void> Write(std::string_view bytes) override {
        for (std::size_t at = 0; at < bytes.size(); at += kChunk)
            if (!out_.Write(bytes.substr(at, kChunk), 0)) {
                stopped_ = true;
                return platform::Error{EINTR, "stopped"};
            }
        return {};
    }
    platform::Result<void> Commit() override { return {}; }
    bool Stopped() const { return stopped_; }

private:
    GuardedPrinter& out_;
    bool stopped_ = false;
};

// A document for the screen's printer command or device, written through the screen's guard
// and closed as a print run is; dropped unfinished, the printer gives the run up (a command's
// group ended).
class GuardedDocument final : public JobOutput {
public:
    GuardedDocument(std::unique_ptr<prn::Printer> printer, pages::Format format)
        : printer_(std::move(printer)), out_(*printer_, guard_), sink_(out_) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        ClosePrinter(*printer_);
        return std::vector<std::string>{};
    }
    bool Stopped() const { return sink_.Stopped(); }

private:
    std::unique_ptr<prn::Printer> printer_;
    ScreenGuard guard_;
    GuardedPrinter out_;
    GuardedSink sink_;
};

// The full screen's ends: the template and "Start at label", the counter and keys as the
// labels are kept, the not-ready prompt before the document and after a destination refused it,
// and the closing screen's words.
class ScreenPageEnds final : public PageEnds {
public:
    explicit ScreenPageEnds(const PrintSetup& setup)
        : ports_(setup.ports), port_(setup.port), stocks_(setup.stocks), files_(setup.files) {}

    // The run's template and for labels its barcode (a fault is the note); labels on a sheet
    // ask "Start at label (1-N)" until a label of the sheet is typed (empty: 1).
    platform::Result<void> Begin(RunOf what, PageSheet& page) override {
        const pages::PageStock& stock = stocks_.stocks[port_];
        auto t = TemplateOf(stock, stocks_.userTemplates);
        if (!t) return platform::Refusal("Not printed: " + t.Error().what);
        page.sheet = std::move(t).Value();
        pages::RenderOptions& options = page.options;
        if (!stocks_.font.empty()) options.fontFamily = stocks_.font;
        options.text = stocks_.text;
        if (what == RunOf::Pattern) {
            options.outline = true;
            return {};
        }
        const PortBarcode& barcode = stocks_.barcode;
        if (barcode.choice && !barcode.data.empty()) {
            auto split = pages::SplitForBarcode(page.sheet.textBox, *barcode.choice);
            auto parsed = lists::LineTemplate::Parse(barcode.data);
            if (!split) return platform::Refusal("Not printed: the barcode: " + split.Error().what);
            if (parsed) {
                options.barcode = barcode_ = barcode.choice;
                codeData_ = std::move(parsed).Value();
                page.strip = strip_ = split.Value().strip;
            }
        }
        if (stock.kind == pages::PageStock::Kind::Sheet)
            options.placement.first = AskStart(page.sheet.LabelsPerSheet());
        return {};
    }

    bool Keeps() const override { return true; }

    // The copies counted, Esc between them stopping the run; the barcode's data, its first
    // fault kept for the end.
    std::optional<std::string> Take(const PrintJob& job,
                                    const LabelRun::Progress& progress) override {
        for (long copy = 1; copy <= job.copies; ++copy) {
            if (progress) progress(copy);
            if (!GoOnAfterKeys()) {
                stopped_ = true;
                return std::nullopt;
            }
        }
        std::string code;
        if (barcode_) {
            code = lists::ExpandCode(*codeData_, labels::UnicodeLines(job.label));
            auto renderer = pages::LoadRenderer();
            const platform::Result<void> why =
                renderer && renderer.Value()->barcodeFault
                    ? renderer.Value()->barcodeFault(*barcode_, code, *strip_)
                    : pages::DataFault(barcode_->symbology, code);
            if (!why && codeFault_.empty())
                codeFault_ = "Not printed: the barcode " +
                             std::string(pages::InfoOf(barcode_->symbology).name) + ": " +
                             why.Error().what;
        }
        return code;
    }

    // Nothing sent after Esc or for a code a label cannot carry; a queue that is stopped or
    // held (it would take the job and keep it), or that takes neither format, is asked about
    // at the not-ready prompt.
    std::optional<pages::Format> Format() override {
        if (stopped_) return Tell({kNothingSent, platform::kExitFailed});
        if (!codeFault_.empty()) return Tell(NotPrinted(codeFault_));
        target_ = ports_.DocumentTargetOf(port_);
        for (prn::PrinterStatus status; target_.kind == prn::DocumentTarget::Kind::Queue &&
                                        !(status = ports_.Status(port_)).Ready();)
            if (!AskPrinterFixed(port_, Destination(), status.reason)) return Tell(GaveUp());
        platform::Result<pages::Format> format = PortFormat(ports_, port_, std::nullopt);
        while (!format) {
            if (!AskPrinterFixed(port_, Destination(), format.Error().what)) return Tell(GaveUp());
            format = PortFormat(ports_, port_, std::nullopt);
        }
        return format.Value();
    }

    void WithoutRenderer(const std::string& why) override {
        Tell(NotPrinted("Not printed: " + why));
    }

    // A printer command or device through the screen's guard (the not-ready prompt as it
    // opens); a file or queue as the port's document.
    platform::Result<std::unique_ptr<JobOutput>> Output(pages::Format format,
                                                        const pages::Template& sheet) override {
        if (target_.kind != prn::DocumentTarget::Kind::Stream)
            return OpenPortOutput(ports_, port_, files_, sheet, format);
        std::unique_ptr<prn::Printer> printer = OpenPrinter(ports_, port_);
        if (!printer) {
            Tell(GaveUp());
            return platform::Error{EINTR, "given up"};
        }
        auto document = std::make_unique<GuardedDocument>(std::move(printer), format);
        guarded_ = document.get();
        return std::unique_ptr<JobOutput>(std::move(document));
    }

    std::optional<RunOutcome> End(const platform::Result<pages::RenderSummary>& drawn,
                                  std::unique_ptr<JobOutput> output) override {
        if (const std::optional<RunOutcome>& told = Told()) return *told;
        if (guarded_) {
            if (drawn) return RunOutcome{};
            return NotPrinted(guarded_->Stopped()
                                  ? "Printing stopped: the printer did not get the whole document."
                                  : "Not printed: " + drawn.Error().what);
        }
        if (drawn)
            return RunOutcome{target_.kind == prn::DocumentTarget::Kind::File
                                  ? PrintedToFile(target_.where)
                                  : std::string()};
        const bool refused = !output || output->Refused();
        // Given up before the prompt, as the port's document always was.
        output.reset();
        if (!refused) return NotPrinted("Not printed: " + drawn.Error().what);
        if (!AskPrinterFixed(port_, Destination(), drawn.Error().what)) return GaveUp();
        return std::nullopt;
    }

private:
    // Not printed: why, with the exit status of a run that failed.
    static RunOutcome NotPrinted(std::string words) {
        return {std::move(words), platform::kExitFailed};
    }
    // Given up at the not-ready prompt: nothing was sent.
    static RunOutcome GaveUp() { return {kNothingSent, platform::kExitNotReady}; }

    std::string Destination() const { return ports_.DestinationOf(port_); }

    static int AskStart(int last) {
        for (;;) {
            const ui::Dialog box = ui::OpenDialog(1, 7, 80, 9, {ui::kDialogFrame});
            box.Write(3, 2, ui::kQuestion, "Start at label (1-" + std::to_string(last) + "): ");
            con::TextColor(ui::kTypedCopies);
            const std::string typed = con::ReadLn(6);
            if (typed.empty()) return 1;
            const CopiesAnswer answer = ParseCopiesAnswer(typed);
            if (answer.code == 0 && answer.number >= 1 && answer.number <= last)
                return static_cast<int>(answer.number);
        }
    }

    prn::Ports& ports_;
    const prn::Port port_;
    const PortStocks& stocks_;
    dos::Files& files_;
    bool stopped_ = false;
    std::optional<pages::BarcodeChoice> barcode_;
    std::optional<lists::LineTemplate> codeData_;
    std::optional<pages::Rect> strip_;
    std::string codeFault_;  // the first label's whose data the code cannot carry
    prn::DocumentTarget target_;
    GuardedDocument* guarded_ = nullptr;  // the output, when it is the guarded printer's
};

// A document to standard output, written as it is drawn.
class StandardDocument final : public JobOutput {
public:
    StandardDocument(std::ostream& out, pages::Format format) : sink_(out) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto flushed = sink_.Commit(); !flushed) return flushed.Error();
        return std::vector<std::string>{};
    }

private:
    StandardOutput sink_;
};

// A document for a FIFO or device, held whole until it is committed, so that a job that fails
// sends nothing.
class CollectedDocument final : public JobOutput {
public:
    CollectedDocument(dos::Files& files, std::string path, pages::Format format)
        : files_(files), path_(std::move(path)), sink_(bytes_) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto written = ReplaceFile(files_, path_, bytes_); !written) return written.Error();
        return std::vector<std::string>{};
    }

private:
    dos::Files& files_;
    std::string path_;
    std::string bytes_;
    platform::StringSink sink_;
};

// The command line's ends: -o or the port's document (waited for as a printer is), and the
// lines on standard error with the exit status.
class CommandPageEnds final : public PageEnds {
public:
    explicit CommandPageEnds(const PrintSetup& setup)
        : setup_(setup),
          ports_(setup.ports),
          files_(setup.files),
          command_(*setup_.command),
          page_(command_.pages),
          port_(setup.port),
          output_(command_.output),
          toPort_(output_.empty()),
          guard_(0, command_.waitSeconds, false, command_.quiet, command_.err) {}

    bool Keeps() const override { return false; }

    std::optional<pages::Format> Format() override {
        if (!toPort_)
            return page_.format.value_or(pages::FormatOfPath(output_).value_or(pages::Format::Pdf));
        // A queue that is stopped or held would take the job and keep it: wait as for
        // continuous stock.
        if (ports_.DocumentTargetOf(port_).kind == prn::DocumentTarget::Kind::Queue &&
            !guard_.AwaitReady(ports_, port_))
            return Tell(Said(NotPrinted()));
        auto chosen = PortFormat(ports_, port_, page_.format);
        if (!chosen) {
            if (!SpoolerSilent(chosen.Error())) return Tell(Said(Failed(chosen.Error().what)));
            Say(chosen.Error().what);
            return Tell(Said(NotPrinted()));
        }
        return chosen.Value();
    }

    void WithoutRenderer(const std::string& why) override { Tell(Said(Failed(why))); }

    platform::Result<std::unique_ptr<JobOutput>> Output(pages::Format format,
                                                        const pages::Template& sheet) override {
        collected_ = !toPort_ && pages::IsOneDocument(format) && dos::IsHostStream(output_);
        streamed_ = output_ == "-" && pages::IsOneDocument(format);
        if (toPort_)
            return OpenPortOutput(ports_, port_, files_, sheet, format,
                                  {command_.waitSeconds, StopCaught});
        if (streamed_)
            return std::unique_ptr<JobOutput>(
                std::make_unique<StandardDocument>(command_.out, format));
        if (collected_)
            return std::unique_ptr<JobOutput>(
                std::make_unique<CollectedDocument>(files_, output_, format));
        return OpenFileOutput(files_, output_, format, false);
    }

    bool CommitsLast() const override { return collected_; }

    std::optional<RunOutcome> End(const platform::Result<pages::RenderSummary>& drawn,
                                  std::unique_ptr<JobOutput> output) override {
        if (const std::optional<RunOutcome>& told = Told()) return *told;
        return Said(toPort_ ? Sent(drawn, output.get()) : Written(drawn, output.get()));
    }

private:
    // The run's end with status and the lines said of it.
    RunOutcome Said(int status) const { return {said_.str(), status}; }
    // A line of the run's end, said once the run is over.
    void Say(const std::string& line) {
        guard_.EndProgress();
        said_ << kPrefix << line << '\n';
    }

    int Failed(const std::string& what) {
        said_ << kPrefix << what << '\n';
        return platform::kExitFailed;
    }

    // A port that stayed not ready, or a stop signal: told as for continuous stock, nothing
    // printed.
    int NotPrinted() {
        if (const int sig = platform::StopSignals::Caught()) {
            Say("stopped; " + NothingDone({}));
            return platform::ExitForSignal(sig);
        }
        Say(guard_.GaveUpLine(port_, "nothing printed"));
        return platform::kExitNotReady;
    }

    std::string PortLine(const std::string& why) const {
        return prn::PortLine(port_, platform::Quoted(ports_.DestinationOf(port_)),
                             platform::Quoted(why));
    }

    // The end of a document to -o: a file is put in place only whole; standard output has what
    // was drawn before a stop.
    int Written(const platform::Result<pages::RenderSummary>& drawn, JobOutput* output) {
        if (const int sig = platform::StopSignals::Caught(); sig && (!drawn || collected_))
            return SayStopped(said_, sig,
                              streamed_ ? "standard output did not get the whole document"
                                        : NothingDone(output_));
        if (!drawn) return Failed(drawn.Error().what);
        if (collected_)
            if (auto committed = output->Commit(); !committed)
                return Failed(committed.Error().what);
        return Done(
            drawn.Value(),
            " written to " + platform::Quoted(output_ == "-" ? "standard output" : output_));
    }

    // The end of a document sent to the port (output null: it never opened): a job given up
    // is not printed.
    int Sent(const platform::Result<pages::RenderSummary>& drawn, const JobOutput* output) {
        const bool refused = !output || output->Refused();
        const std::string where = std::string(prn::PortName(port_)) + " (" +
                                  platform::Quoted(ports_.DestinationOf(port_)) + ")";
        if (!drawn && refused && SpoolerSilent(drawn.Error())) {
            Say(PortLine(drawn.Error().what));
            return NotPrinted();
        }
        if (const int sig = platform::StopSignals::Caught(); sig && !drawn)
            return SayStopped(said_, sig,
                              output ? where + " did not get the whole document" : NothingDone({}));
        if (!drawn && !refused) return Failed(drawn.Error().what);
        if (!drawn) return Failed(PortLine(drawn.Error().what));
        return Done(drawn.Value(), " printed on " + where);
    }

    int Done(const pages::RenderSummary& summary, const std::string& where) {
        const std::string done = LabelsOnPages(summary) + where;
        if (const int sig = platform::StopSignals::Caught()) return SayStopped(said_, sig, done);
        if (!command_.quiet) said_ << kPrefix << done << '\n';
        return platform::kExitOk;
    }

    const PrintSetup setup_;  // the command's options, kept as the run is
    prn::Ports& ports_;
    dos::Files& files_;
    const CommandSetup& command_;
    const PageSetup& page_;
    const prn::Port port_;
    const std::string& output_;
    const bool toPort_;
    CommandGuard guard_;
    std::ostringstream said_;  // the lines of the run's end
    bool collected_ = false, streamed_ = false;
};

}  // namespace

std::unique_ptr<LabelRun> MakePageRun(const PrintSetup& setup) {
    if (!setup.command)
        return std::make_unique<PageRun>(std::make_unique<ScreenPageEnds>(setup), PageSheet{});
    const PageSetup& page = setup.command->pages;
    return std::make_unique<PageRun>(std::make_unique<CommandPageEnds>(setup),
                                     PageSheet{page.sheet, page.options, std::nullopt});
}

int SayStopped(std::ostream& err, int sig, const std::string& done) {
    err << kPrefix << "stopped; " << done << '\n';
    return platform::ExitForSignal(sig);
}

std::string NothingDone(const std::string& output) {
    return output.empty() ? "nothing printed" : "nothing written to " + platform::Quoted(output);
}

ui::StockGeometry SheetGeometry(const pages::Template& sheet, int first, long count,
                                const std::optional<pages::Rect>& strip) {
    ui::StockGeometry g;
    g.pageWidth = Mm(sheet.pageWidth);
    g.pageHeight = Mm(sheet.pageHeight);
    if (auto layout = pages::PageLayout::Make(sheet, {}); layout)
        for (const pages::Rect& r : layout.Value().Cells())
            g.cells.push_back({Mm(r.x), Mm(r.y), Mm(r.width), Mm(r.height)});
    g.ink.left = Mm(sheet.textBox.x);
    g.ink.top = Mm(sheet.textBox.y);
    if (strip)
        g.strip = ui::MmRect{Mm(strip->x), Mm(strip->y), Mm(strip->width), Mm(strip->height)};
    ui::MarkRun(g, first,
                static_cast<int>(std::min<long>(count, static_cast<long>(g.cells.size()))));
    return g;
}

ui::StockGeometry ContinuousGeometry(bool twoUp, long copies) {
    ui::StockGeometry g = ui::ContinuousStock(twoUp);
    ui::MarkRun(g, 1, twoUp && copies >= 2 ? 2 : 1);
    return g;
}

void DrawPreview(const ui::StockGeometry& geometry, const labels::Label& label) {
    const auto lines = labels::LinesOf(label);
    const ui::LabelLines shown = {*lines[0], *lines[1], *lines[2], *lines[3]};
    ui::DrawStockPicture(con::MutableScreen(), 2, 9, 79, 15, geometry, shown);
}

}  // namespace printing
