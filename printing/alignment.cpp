#include "printing/alignment.h"

#include "platform/terminal/console.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "ui/colours.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace printing {

namespace {

constexpr std::string_view kPattern = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";  // 35 capital X

// One label pitch of the pattern: five pattern lines (twice side by side in 2-up), one empty.
void PrintPattern(prn::Printer& printer, Stock stock) {
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 3, 80, 13, ui::kNoteFrame, ui::kScreenBack, 2);
    con::GotoXY(4, 4);
    con::TextColor(ui::kProgressTitle);
    con::Write("Printing......");
    con::GotoXY(4, 6);
    con::TextColor(ui::kProgressText);
    con::Write("Press <any key> to stop printing.");
    ScreenGuard guard;
    GuardedPrinter out(printer, guard);
    for (int line = 1; line <= 5; ++line)
        if (!PrintLine(out, kPattern, stock == Stock::TwoUp)) return;
    (void)out.WriteLine({}, 0);  // the last write: nothing follows a stop
}

}  // namespace

void PrintAlignmentTest(prn::Ports& ports, prn::Port port, Stock stock) {
    do {
        con::ClrScr();
        ui::PaintBackdrop();
        AskPrinterOn(3, ui::kDialogFrame, ui::kHint, PromptPlacing::FromColumn3);
        // A printer given up at the not-ready prompt leads to the question as after a stop.
        if (const std::unique_ptr<prn::Printer> printer = OpenPrinter(ports, port)) {
            PrintPattern(*printer, stock);
            ClosePrinter(*printer);
        }
        con::ClrScr();
        ui::PaintBackdrop();
    } while (ui::AskYesNo(0, 5, "Would you like to align the labels again?", ""));
}

}  // namespace printing
