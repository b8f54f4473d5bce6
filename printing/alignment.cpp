#include "printing/alignment.h"

#include "platform/console.h"
#include "ui/painters.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace printing {

namespace {

constexpr std::string_view PATTERN = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";  // 35 capital X

void printerPrompt() {
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 3, 80, 5, 14, 0, 2);
    con::GotoXY(3, 4);
    con::TextColor(11);
    con::Write("Make sure printer is ON, and ON-LINE and paper is adjusted.");
    READIT = ui::GetKey();
}

// One label pitch of the pattern: five pattern lines (twice side by side in 2-up), one empty.
void printPattern() {
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 3, 80, 13, 13, 0, 2);
    con::GotoXY(4, 4);
    con::TextColor(13);
    con::Write("Printing......");
    con::GotoXY(4, 6);
    con::TextColor(12);
    con::Write("Press <any key> to stop printing.");
    for (int line = 1; line <= 5; ++line)
        if (!PrintLine(PATTERN, TWOUP)) return;
    WriteLineToPrinter("", 0);
}

}  // namespace

void PrintAlignmentTest() {
    do {
        printerPrompt();
        // A printer given up at the not-ready prompt leads to the question as after a stop.
        if (OpenPrinter()) {
            printPattern();
            ClosePrinter();
        }
        con::ClrScr();
        ui::PaintBackdrop();
    } while (ui::AskYesNo(0, 5, "Would you like to align the labels again?", ""));
}

}  // namespace printing
