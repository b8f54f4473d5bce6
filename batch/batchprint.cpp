#include "batch/batchprint.h"

#include <string>

#include "batch/batcheditor.h"
#include "labels/labelfile.h"
#include "platform/console.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace batch {

namespace {

void printerPrompt() {
    PaintBatchScreen();
    ui::GrowBox(1, 10, 80, 12, 13, 0, 2);
    ui::Center(12, 11, "Make sure printer is ON, and ON-LINE and paper is adjusted.");
    ui::GetKey();
}

void progressLine(const BatchState& b, const BatchEntry& e) {
    con::GotoXY(3, 5);
    con::TextColor(12);
    con::Write("Printing #");
    con::TextColor(11);
    con::Write(static_cast<long>(b.CURRENTNUMBER));
    con::TextColor(12);
    con::Write(" of ");
    con::TextColor(11);
    con::Write(static_cast<long>(e.copies));
    con::Write("    ");
}

// A message inside the printing box in light red, padded to cover whatever stood on its row.
void boxMessage(int y, std::string line) {
    line.resize(76, ' ');
    con::GotoXY(3, y);
    con::TextColor(12);
    con::Write(line);
}

// The rows of the skip message and of the key hint: in the printing box, clear of the guard's
// rows 10 and 11.
constexpr int SKIPROW = 12, HINTROW = 8;

// What became of one entry in the run.
enum class Printed { ALL, SKIPPED, STOPPED };

// Every entry that cannot be read is named on the skip row as the run reaches it; at the end of
// the run their number is told on the hint row and a key awaited, as the closing menu would
// otherwise take the screen before anyone could read it.
void skippedAtTheEnd(int count) {
    boxMessage(HINTROW, std::to_string(count) + " filename(s) not printed." +
                            "  -- Press A Key to Continue --");
    ui::GetKey();
}

// Prints every copy of one entry.
Printed printEntry(BatchState& b, const BatchEntry& e) {
    con::GotoXY(3, 2);
    con::TextColor(13);
    con::Write("Printing....");
    // Padded, so that a shorter name leaves nothing of a longer one shown before.
    std::string name = e.name;
    name.resize(kNameSize, ' ');
    con::WriteLn(name);
    b.CURRENTNUMBER = 1;
    progressLine(b, e);
    con::GotoXY(3, HINTROW);
    con::TextColor(13);
    con::Write("Press [ESC] to stop printing or [P] to pause printing");

    labels::Label BATCHLABEL;
    if (!labels::ReadLabelFile(e.name, BATCHLABEL)) {
        boxMessage(SKIPROW, "Not printed: " + e.name + " cannot be read as a label.");
        return Printed::SKIPPED;
    }
    // The copy counter is wider than the entry's count, so that it never wraps past it.
    for (long n = 1; n <= e.copies; n += TWOUP ? 2 : 1) {
        b.CURRENTNUMBER = static_cast<int16_t>(n);
        progressLine(b, e);
        if (!printing::PrintPitch(BATCHLABEL, TWOUP)) return Printed::STOPPED;
    }
    return Printed::ALL;
}

// The closing menu; true for "Print/Edit this Batch Again".
bool again(BatchState& b) {
    PaintBatchScreen();
    b.NEWCHOICE = 1;
    b.PR = BatchMenu({"Print/Edit this Batch Again", "Return to the Main Menu"});
    b.NEWCHOICE = static_cast<int16_t>(ui::ShowMenu(b.PR, b.NEWCHOICE).choice);
    return b.NEWCHOICE != 2;
}

}  // namespace

void PrintBatch(BatchState& b) {
    if (!printing::OpenPrinter()) return;  // given up at the not-ready prompt: nothing printed
    printerPrompt();
    ASKABORT = false;
    PaintBatchScreen();
    ui::GrowBox(1, 1, 80, 13, 13, 0, 2);
    int skipped = 0;
    for (int i = 1; i <= b.count; ++i) {
        b.CURRENTLABEL = static_cast<uint8_t>(i);
        const Printed p = printEntry(b, b.entries[static_cast<std::size_t>(i)]);
        if (p == Printed::STOPPED) break;
        if (p == Printed::SKIPPED) ++skipped;
    }
    printing::ClosePrinter();
    if (skipped > 0) skippedAtTheEnd(skipped);
}

void RunBatch() {
    BatchState b;
    b.lastPath = StartingPath();
    EnterBatchList(b);
    do {
        const BatchChoice choice = EditBatch(b);
        if (choice == BatchChoice::Abort) return;
        if (choice == BatchChoice::Print) PrintBatch(b);
    } while (again(b));
}

}  // namespace batch
