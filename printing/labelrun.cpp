#include "printing/labelrun.h"

#include "platform/terminal/console.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace printing {

namespace {

// Continuous stock: the printer's bytes written as the run goes, a pitch at a time.
class ContinuousRun final : public LabelRun {
public:
    explicit ContinuousRun(const PrintSetup& setup) : setup_(setup) {}

    std::string Begin(RunOf) override { return {}; }
    bool Open() override {
        printer_ = OpenPrinter(setup_.ports, setup_.port);
        return printer_ != nullptr;
    }
    ui::StockGeometry Geometry(long copies) const override {
        return ContinuousGeometry(TwoUp(), copies);
    }
    bool Add(const labels::Label& label, long copies, Pairing pairing,
             const Progress& progress) override {
        ScreenGuard guard([&progress](std::size_t, long copy) {
            if (progress) progress(copy);
        });
        return RunPrint(*printer_, {{label, copies}}, setup_.across, pairing, guard).completed;
    }
    bool AddPattern(std::string_view line) override {
        // Five pattern lines (twice side by side on 2-up) and one empty: a label pitch.
        const ui::Dialog box = ui::OpenDialog(1, 3, 80, 13, {ui::kNoteFrame});
        box.Write(4, 2, ui::kProgressTitle, "Printing......");
        box.Write(4, 4, ui::kProgressText, "Press <any key> to stop printing.");
        ScreenGuard guard;
        GuardedPrinter out(*printer_, guard);
        for (int n = 1; n <= 5; ++n)
            if (!PrintLine(out, line, TwoUp())) return false;
        return out.WriteLine({}, 0);
    }
    std::string Finish() override {
        if (!printer_) return kNothingSent;
        ClosePrinter(*printer_);
        return printer_->File().empty() ? std::string() : PrintedToFile(printer_->File());
    }

private:
    bool TwoUp() const { return setup_.across == Stock::TwoUp; }

    PrintSetup setup_;
    std::unique_ptr<prn::Printer> printer_;
};

}  // namespace

std::string PrintedToFile(const std::string& file) { return "Printed to " + file; }

bool AsksAcross(const PortStocks& stocks, prn::Port port) {
    return stocks.Of(port).kind == pages::PageStock::Kind::Continuous;
}

std::unique_ptr<LabelRun> MakeRun(const PrintSetup& setup) {
    if (AsksAcross(setup.stocks, setup.port)) return std::make_unique<ContinuousRun>(setup);
    return std::make_unique<PageRun>(setup);
}

}  // namespace printing
