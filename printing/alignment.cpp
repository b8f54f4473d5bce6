#include "printing/alignment.h"

#include "platform/terminal/console.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/prompts.h"

namespace printing {

namespace {

constexpr std::string_view kPattern = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";  // 35 capital X

// One label pitch of the pattern: five pattern lines (twice side by side in 2-up), one empty.
void PrintPattern(prn::Printer& printer, Stock stock) {
    const ui::Dialog box = ui::OpenDialog(1, 3, 80, 13, {ui::kNoteFrame});
    box.Write(4, 2, ui::kProgressTitle, "Printing......");
    box.Write(4, 4, ui::kProgressText, "Press <any key> to stop printing.");
    ScreenGuard guard;
    GuardedPrinter out(printer, guard);
    for (int line = 1; line <= 5; ++line)
        if (!PrintLine(out, kPattern, stock == Stock::TwoUp)) return;
    (void)out.WriteLine({}, 0);  // the last write: nothing follows a stop
}

// The pattern on continuous stock: the note of the question that follows.
std::string PrintOnContinuous(prn::Ports& ports, prn::Port port, Stock stock) {
    // A printer given up at the not-ready prompt leads to the question as after a stop.
    const std::unique_ptr<prn::Printer> printer = OpenPrinter(ports, port);
    if (!printer) return kNothingSent;
    PrintPattern(*printer, stock);
    ClosePrinter(*printer);
    return printer->File().empty() ? std::string() : PrintedToFile(printer->File());
}

// On a sheet or roll: one page with every label's outline and the pattern's text inside it.
std::string PrintOnPages(prn::Ports& ports, prn::Port port, const PortStocks& pageStocks,
                         dos::Files& files) {
    PageRun run(pageStocks.Of(port), pageStocks.userTemplates);
    if (!run.Ready()) return run.Fault();
    run.SetOutline(true);
    run.SetText(pageStocks.font, pageStocks.text);
    const std::string line(kPattern);
    (void)run.Add({line, line, line, line}, run.Sheet().LabelsPerSheet(), {});
    return run.Send(ports, port, files);
}

}  // namespace

void PrintAlignmentTest(prn::Ports& ports, prn::Port port, Stock stock,
                        const PortStocks& pageStocks, dos::Files& files) {
    const bool continuous = pageStocks.Of(port).kind == pages::PageStock::Kind::Continuous;
    do {
        con::ClrScr();
        ui::PaintBackdrop();
        AskPrinterOn(3, ui::kDialogFrame, ui::kHint, PromptPlacing::FromColumn3);
        const std::string note = continuous ? PrintOnContinuous(ports, port, stock)
                                            : PrintOnPages(ports, port, pageStocks, files);
        con::ClrScr();
        ui::PaintBackdrop();
        if (!note.empty()) ui::Center(ui::kNotice, 22, note.substr(0, 78));
    } while (ui::AskYesNo(0, ui::MenuBox::Edged, "Would you like to align the labels again?", ""));
}

}  // namespace printing
