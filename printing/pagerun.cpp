#include "printing/pagerun.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "lists/codetemplate.h"
#include "pages/renderer.h"
#include "platform/terminal/console.h"
#include "printing/labelprint.h"
#include "printing/pagejob.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace printing {

namespace {

constexpr std::size_t kChunk = 255;  // the most a guarded write takes at once

double Mm(double points) { return points / pages::kPointsPerMm; }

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

}  // namespace

platform::Result<void> PageRun::Begin(RunOf what) {
    const pages::PageStock& stock = setup_.stocks.stocks[setup_.port];
    auto t = TemplateOf(stock, setup_.stocks.userTemplates);
    if (!t) return platform::Refusal("Not printed: " + t.Error().what);
    sheet_ = std::move(t).Value();
    if (what == RunOf::Pattern) {
        outline_ = true;
        return {};
    }
    const PortBarcode& barcode = setup_.stocks.barcode;
    if (barcode.choice && !barcode.data.empty()) {
        auto split = pages::SplitForBarcode(sheet_.textBox, *barcode.choice);
        auto parsed = lists::LineTemplate::Parse(barcode.data);
        if (!split) return platform::Refusal("Not printed: the barcode: " + split.Error().what);
        if (parsed) {
            barcode_ = barcode.choice;
            codeData_ = std::move(parsed).Value();
            strip_ = split.Value().strip;
        }
    }
    if (stock.kind == pages::PageStock::Kind::Sheet) AskStart();
    return {};
}

void PageRun::AskStart() {
    const int last = sheet_.LabelsPerSheet();
    for (;;) {
        const ui::Dialog box = ui::OpenDialog(1, 7, 80, 9, {ui::kDialogFrame});
        box.Write(3, 2, ui::kQuestion, "Start at label (1-" + std::to_string(last) + "): ");
        con::TextColor(ui::kTypedCopies);
        const std::string typed = con::ReadLn(6);
        if (typed.empty()) {
            first_ = 1;
            return;
        }
        const CopiesAnswer answer = ParseCopiesAnswer(typed);
        if (answer.code == 0 && answer.number >= 1 && answer.number <= last) {
            first_ = answer.number;
            return;
        }
    }
}

ui::StockGeometry PageRun::Geometry(long copies) const {
    return SheetGeometry(sheet_, first_, copies,
                         barcode_ ? std::optional<pages::Rect>(strip_) : std::nullopt);
}

bool PageRun::Add(const PrintJob& job, const Progress& progress) {
    for (long copy = 1; copy <= job.copies; ++copy) {
        if (progress) progress(copy);
        if (!GoOnAfterKeys()) {
            stopped_ = true;
            return false;
        }
    }
    std::string code;
    if (barcode_) {
        code = lists::ExpandCode(*codeData_, labels::UnicodeLines(job.label));
        auto renderer = pages::LoadRenderer();
        const platform::Result<void> why =
            renderer && renderer.Value()->barcodeFault
                ? renderer.Value()->barcodeFault(*barcode_, code, strip_)
                : pages::DataFault(barcode_->symbology, code);
        if (!why && codeFault_.empty())
            codeFault_ = "Not printed: the barcode " +
                         std::string(pages::InfoOf(barcode_->symbology).name) + ": " +
                         why.Error().what;
    }
    jobs_.push_back({job.label, job.copies, std::move(code)});
    return true;
}

bool PageRun::AddPattern(std::string_view line) {
    const std::string text(line);
    jobs_.push_back({{text, text, text, text}, sheet_.LabelsPerSheet()});
    return true;
}

RunOutcome PageRun::Finish(const platform::Result<void>&) {
    return stopped_ ? RunOutcome{kNothingSent, platform::kExitFailed} : Send();
}

RunOutcome PageRun::Send() {
    // Not printed: why, with the exit status of a run that failed; given up at the not-ready
    // prompt, nothing was sent.
    const auto notPrinted = [](std::string words) {
        return RunOutcome{std::move(words), platform::kExitFailed};
    };
    const RunOutcome gaveUp{kNothingSent, platform::kExitNotReady};
    if (!codeFault_.empty()) return notPrinted(codeFault_);
    prn::Ports& ports = setup_.ports;
    const prn::Port port = setup_.port;
    const std::string destination = ports.DestinationOf(port);
    const prn::DocumentTarget target = ports.DocumentTargetOf(port);
    // A queue that is stopped or held would take the job and keep it.
    for (prn::PrinterStatus status;
         target.kind == prn::DocumentTarget::Kind::Queue && !(status = ports.Status(port)).Ready();)
        if (!AskPrinterFixed(port, destination, status.reason)) return gaveUp;
    platform::Result<pages::Format> format = PortFormat(ports, port, std::nullopt);
    while (!format) {
        if (!AskPrinterFixed(port, destination, format.Error().what)) return gaveUp;
        format = PortFormat(ports, port, std::nullopt);
    }
    auto renderer = pages::LoadRenderer();
    if (!renderer) return notPrinted("Not printed: " + renderer.Error().what);
    pages::RenderOptions options;
    options.placement.first = first_;
    options.outline = outline_;
    options.barcode = barcode_;
    if (!setup_.stocks.font.empty()) options.fontFamily = setup_.stocks.font;
    options.text = setup_.stocks.text;
    const auto source = [this](const pages::LabelVisitor& visit) {
        for (const PrintJob& job : jobs_)
            visit(UnicodeLabel(job), static_cast<int>(job.copies), job.code);
    };
    const DrawJob draw = [&](const pages::Output& output) {
        return renderer.Value()->renderJob(sheet_, options, output, source);
    };

    if (target.kind == prn::DocumentTarget::Kind::Stream) {
        // Dropped unfinished, the printer gives the run up (a command's group ended).
        const std::unique_ptr<prn::Printer> printer = OpenPrinter(ports, port);
        if (!printer) return gaveUp;
        ScreenGuard guard;
        GuardedPrinter out(*printer, guard);
        GuardedSink sink(out);
        pages::Output output;
        output.format = format.Value();
        output.document = &sink;
        if (auto drawn = draw(output); !drawn)
            return notPrinted(sink.Stopped()
                                  ? "Printing stopped: the printer did not get the whole document."
                                  : "Not printed: " + drawn.Error().what);
        ClosePrinter(*printer);
        return {};
    }
    for (;;) {
        const DocumentSent sent =
            SendDrawn(ports, port, setup_.files, sheet_, format.Value(), draw);
        if (sent.summary) break;
        if (!sent.refused) return notPrinted("Not printed: " + sent.summary.Error().what);
        if (!AskPrinterFixed(port, destination, sent.summary.Error().what)) return gaveUp;
    }
    return {target.kind == prn::DocumentTarget::Kind::File ? PrintedToFile(target.where)
                                                           : std::string()};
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
