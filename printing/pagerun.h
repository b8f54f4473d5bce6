// The full screen's run on sheet and roll stock, and the pictures of a run's stock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lists/labelrows.h"
#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "printing/labelrun.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"
#include "ui/stockpicture.h"

namespace printing {

// A run's labels on page stock, made by MakeRun: the labels are collected as the screen steps
// through them, then drawn page by page straight into the port's destination. Given up (Esc, a
// fault), the destination is left as it was: a file keeps its old contents, a spooled job is
// cancelled, a command ended.
class PageRun final : public LabelRun {
public:
    explicit PageRun(const PrintSetup& setup) : setup_(setup) {}

    // The run's template and for labels its barcode (a fault is the note); labels on a sheet
    // ask "Start at label (1-N)" until a label of the sheet is typed (empty: 1).
    platform::Result<void> Begin(RunOf what) override;
    bool Open(long) override { return true; }
    ui::StockGeometry Geometry(long copies) const override;
    // Copies of a label in the next cells; false once Esc stops the run between labels.
    bool Add(const PrintJob& job, const Progress& progress) override;
    bool AddPattern(std::string_view line) override;
    // Draws the document into port's destination: the closing screen's words.
    RunOutcome Finish(const platform::Result<void>& read) override;

private:
    void AskStart();
    RunOutcome Send();

    const PrintSetup setup_;
    pages::Template sheet_;
    bool outline_ = false, stopped_ = false;
    int first_ = 1;
    std::vector<PrintJob> jobs_;
    std::optional<pages::BarcodeChoice> barcode_;
    std::optional<lists::LineTemplate> codeData_;
    pages::Rect strip_;
    std::string codeFault_;  // the first label's whose data the code cannot carry
};

// The picture of a run's stock for the Printing screen: the sheet's grid with count labels from
// first marked, with the barcode's strip where the run prints one, or (continuous) the tractor
// strip with one label or a pair.
ui::StockGeometry SheetGeometry(const pages::Template& sheet, int first, long count,
                                const std::optional<pages::Rect>& strip = std::nullopt);
ui::StockGeometry ContinuousGeometry(bool twoUp, long copies);
// Draws it in the Printing box's empty rows 9 to 15, with the label's lines as ink.
void DrawPreview(const ui::StockGeometry& geometry, const labels::Label& label);

}  // namespace printing
