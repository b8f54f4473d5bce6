#include "printing/pagerun.h"

#include <algorithm>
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

}  // namespace

std::string PrintedToFile(const std::string& file) { return "Printed to " + file; }

PageRun::PageRun(const pages::PageStock& stock, const std::string& userTemplates,
                 const PortBarcode& barcode) {
    auto t = TemplateOf(stock, userTemplates);
    if (auto* why = std::get_if<std::string>(&t)) {
        fault_ = "Not printed: " + *why;
        return;
    }
    sheet_ = std::get<pages::Template>(std::move(t));
    isSheet_ = stock.kind == pages::PageStock::Kind::Sheet;
    if (!barcode.spec || barcode.data.empty()) return;
    auto split = pages::SplitForBarcode(sheet_.textBox, *barcode.spec);
    auto parsed = lists::LineTemplate::Parse(barcode.data);
    if (auto* why = std::get_if<std::string>(&split)) {
        fault_ = "Not printed: the barcode: " + *why;
    } else if (auto* data = std::get_if<lists::LineTemplate>(&parsed)) {
        barcode_ = barcode.spec;
        codeData_ = std::move(*data);
        strip_ = std::get<pages::BarcodeStrip>(split).strip;
    }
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
        const CopiesAnswer answer = ParseCopies(typed);
        if (answer.code == 0 && answer.number >= 1 && answer.number <= last) {
            first_ = answer.number;
            return;
        }
    }
}

bool PageRun::Add(const labels::Label& label, long copies,
                  const std::function<void(long copy)>& progress) {
    for (long copy = 1; copy <= copies; ++copy) {
        if (progress) progress(copy);
        if (!GoOnAfterKeys()) return false;
    }
    std::string code;
    if (barcode_) {
        code = lists::ExpandCode(*codeData_, {label.name, label.first, label.second, label.third});
        auto renderer = pages::LoadRenderer();
        const std::string why = renderer && renderer.Value()->barcodeFault
                                    ? renderer.Value()->barcodeFault(*barcode_, code, strip_)
                                    : pages::DataFault(barcode_->symbology, code);
        if (!why.empty() && codeFault_.empty())
            codeFault_ = "Not printed: the barcode " +
                         std::string(pages::InfoOf(barcode_->symbology).name) + ": " + why;
    }
    jobs_.push_back({label, copies, std::move(code)});
    return true;
}

std::string PageRun::Send(prn::Ports& ports, prn::Port port, dos::Files& files) const {
    if (!Ready()) return fault_;
    if (!codeFault_.empty()) return codeFault_;
    const std::string destination = ports.DestinationOf(port);
    const prn::DocumentTarget target = ports.DocumentTargetOf(port);
    // A queue that is stopped or held would take the job and keep it.
    for (prn::PrinterStatus status;
         target.kind == prn::DocumentTarget::Kind::Queue && !(status = ports.Status(port)).Ready();)
        if (!AskPrinterFixed(port, destination, status.reason)) return kNothingSent;
    platform::Result<pages::Format> format = PortFormat(ports, port, std::nullopt);
    while (!format) {
        if (!AskPrinterFixed(port, destination, format.Error().what)) return kNothingSent;
        format = PortFormat(ports, port, std::nullopt);
    }
    pages::RenderOptions options;
    options.placement.first = first_;
    options.outline = outline_;
    options.barcode = barcode_;
    if (!font_.empty()) options.fontFamily = font_;
    options.text = text_;
    std::string document;
    const auto source = [this](const pages::LabelVisitor& visit) {
        for (const PrintJob& job : jobs_) visit(job.label, static_cast<int>(job.copies), job.code);
    };
    auto rendered = RenderDocument(sheet_, options, format.Value(), source, document);
    if (!rendered) return "Not printed: " + rendered.Error().what;

    if (target.kind == prn::DocumentTarget::Kind::Stream) {
        const std::unique_ptr<prn::Printer> printer = OpenPrinter(ports, port);
        if (!printer) return kNothingSent;
        ScreenGuard guard;
        GuardedPrinter out(*printer, guard);
        for (std::size_t at = 0; at < document.size(); at += kChunk)
            if (!out.Write(std::string_view(document).substr(at, kChunk), 0))
                return "Printing stopped: the printer did not get the whole document.";
        ClosePrinter(*printer);
        return {};
    }
    for (;;) {
        const platform::Result<void> sent =
            SendDocument(ports, port, files, sheet_, document, format.Value());
        if (sent) break;
        if (!AskPrinterFixed(port, destination, sent.Error().what)) return kNothingSent;
    }
    return target.kind == prn::DocumentTarget::Kind::File ? PrintedToFile(target.where)
                                                          : std::string();
}

ui::StockGeometry SheetGeometry(const pages::Template& sheet, int first, long count,
                                const std::optional<pages::Rect>& strip) {
    ui::StockGeometry g;
    g.pageWidth = Mm(sheet.pageWidth);
    g.pageHeight = Mm(sheet.pageHeight);
    if (auto layout = pages::PageLayout::Make(sheet, {});
        auto* l = std::get_if<pages::PageLayout>(&layout))
        for (const pages::Rect& r : l->Cells())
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
