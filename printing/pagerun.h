// Printing from the full screen on sheet and roll stock: the labels of a run are collected as
// the screen steps through them (P pauses, Esc stops), then made into one document and sent to
// the port's destination, with the not-ready prompt where the destination cannot take it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lists/labelrows.h"
#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"
#include "ui/stockpicture.h"

namespace printing {

// What the closing screen of a run says of it: where a file destination got the printout, or
// that nothing was sent and why; empty for a printout sent to a printer.
inline constexpr const char* kNothingSent = "Printing stopped: nothing was sent to the printer.";
std::string PrintedToFile(const std::string& file);

// A run's labels on page stock.
class PageRun {
public:
    // The run's template (the error is the run's note).
    // A barcode's data that a label cannot carry stops the run before anything is sent.
    PageRun(const pages::PageStock& stock, const std::string& userTemplates,
            const PortBarcode& barcode = {});

    bool Ready() const { return fault_.empty(); }
    const std::string& Fault() const { return fault_; }
    const pages::Template& Sheet() const { return sheet_; }
    // Labels per sheet; a roll has one label per page and is not asked where to start.
    bool IsSheet() const { return isSheet_; }

    // "Start at label (1-N)": asked until a label of the sheet is typed (empty: 1).
    void AskStart();
    int First() const { return first_; }
    // The barcode's strip in each label (points from its corner), when the run prints one.
    std::optional<pages::Rect> Strip() const {
        return barcode_ ? std::optional<pages::Rect>(strip_) : std::nullopt;
    }
    void SetOutline(bool outline) { outline_ = outline; }
    // The font (empty: the built-in face), its size and the lines' place in each label.
    void SetText(const std::string& font, const pages::TextPlace& text) {
        font_ = font;
        text_ = text;
    }

    // Copies of a label in the next cells; false once Esc stops the run between labels.
    bool Add(const labels::Label& label, long copies,
             const std::function<void(long copy)>& progress);

    // Makes the document and sends it to port: the closing screen's note.
    std::string Send(prn::Ports& ports, prn::Port port, dos::Files& files) const;

private:
    pages::Template sheet_;
    std::string fault_;
    bool isSheet_ = false, outline_ = false;
    int first_ = 1;
    std::string font_;
    pages::TextPlace text_;
    std::vector<PrintJob> jobs_;
    std::optional<pages::BarcodeSpec> barcode_;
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
