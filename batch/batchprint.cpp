#include "batch/batchprint.h"

#include <memory>
#include <optional>
#include <string>

#include "batch/batcheditor.h"
#include "labels/labelfile.h"
#include "platform/terminal/console.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace batch {

namespace {

// The counter, padded so that no digit of a longer count before it is left shown.
void ProgressLine(long copy, const BatchEntry& entry) {
    printing::ShowPrintingCount(copy, static_cast<long>(entry.copies), true);
    con::Write("    ");
}

// A message inside the printing box in light red, padded to cover whatever stood on its row.
void BoxMessage(int y, std::string line) {
    line.resize(76, ' ');
    con::GotoXY(3, y);
    con::TextColor(ui::kError);
    con::Write(line);
}

// The rows of the skip message and of the key hint: in the printing box, clear of the guard's
// rows 10 and 11.
constexpr int kSkipRow = 12, kHintRow = 8;

// What became of one entry in the run.
enum class Printed { All, Skipped, Stopped };

// Every entry that cannot be read is named on the skip row as the run reaches it; at the end of
// the run their number is told on the hint row and a key awaited, as the closing menu would
// otherwise take the screen before anyone could read it.
void TellSkipped(int skipped) {
    BoxMessage(kHintRow, std::to_string(skipped) + " filename(s) not printed." +
                             "  -- Press A Key to Continue --");
    ui::GetKey();
}

// The entry's heading in the printing box and its label read from its file now; nothing (and
// the skip message) when it cannot be read.
std::optional<labels::Label> StartEntry(const BatchEntry& entry, const dos::Files& files) {
    con::GotoXY(3, 2);
    con::TextColor(ui::kProgressTitle);
    con::Write("Printing....");
    // Padded, so that a shorter name leaves nothing of a longer one shown before.
    std::string name = entry.name;
    name.resize(kNameSize, ' ');
    con::WriteLn(name);
    ProgressLine(1, entry);
    con::GotoXY(3, kHintRow);
    con::TextColor(ui::kProgressHint);
    con::Write("Press [ESC] to stop printing or [P] to pause printing");

    const auto read = labels::ReadLabelFile(files, entry.name);
    if (!read) {
        BoxMessage(kSkipRow, "Not printed: " + entry.name + " cannot be read as a label.");
        return std::nullopt;
    }
    return read.Value();
}

// Prints every copy of one entry.
Printed PrintEntry(prn::Printer& printer, const BatchEntry& entry, printing::Stock stock,
                   const dos::Files& files) {
    const std::optional<labels::Label> label = StartEntry(entry, files);
    if (!label) return Printed::Skipped;
    printing::ScreenGuard guard([&entry](std::size_t, long copy) { ProgressLine(copy, entry); });
    const printing::RunResult result = printing::RunPrint(printer, {{*label, entry.copies}}, stock,
                                                          printing::Pairing::AlwaysPairs, guard);
    return result.completed ? Printed::All : Printed::Stopped;
}

// The topics of the closing menu, in their order.
enum class AgainChoice { Again = 1, MainMenu };

// The closing menu, with what became of the run (note) on row 22; true for "Print/Edit this
// Batch Again".
bool AskAgain(const std::string& note) {
    ui::PrepareScreen(ui::Backdrop::BottomRowBlack);
    if (!note.empty()) ui::Center(ui::kNotice, 22, note.substr(0, 78));
    const ui::MenuRequest closingMenu =
        BatchMenu({"Print/Edit this Batch Again", "Return to the Main Menu"});
    return static_cast<AgainChoice>(ui::ShowMenu(closingMenu, 1).choice) == AgainChoice::Again;
}

// The printer prompt and the printing box.
void BatchPrintingScreen() {
    ui::PrepareScreen(ui::Backdrop::BottomRowBlack);
    printing::AskPrinterOn(10, ui::kBatchFrame, ui::kPrompt, printing::PromptPlacing::Centred);
    ui::OpenDialog(1, 1, 80, 13, kBatchLook);
}

// The batch on sheet or roll stock: the labels collected entry by entry, then one document.
std::string PrintBatchOnPages(prn::Ports& ports, const BatchState& b, prn::Port port,
                              const printing::PortStocks& pageStocks, dos::Files& files) {
    printing::PageRun run(pageStocks.Of(port), pageStocks.userTemplates, pageStocks.barcode);
    run.SetText(pageStocks.font, pageStocks.text);
    if (!run.Ready()) return run.Fault();
    if (run.IsSheet()) run.AskStart();
    BatchPrintingScreen();
    int skipped = 0;
    for (const BatchEntry& entry : b.list) {
        const std::optional<labels::Label> label = StartEntry(entry, files);
        if (!label) {
            ++skipped;
            continue;
        }
        if (!run.Add(*label, entry.copies, [&entry](long copy) { ProgressLine(copy, entry); }))
            return printing::kNothingSent;
    }
    if (skipped > 0) TellSkipped(skipped);
    return run.Send(ports, port, files);
}

}  // namespace

std::string PrintBatch(prn::Ports& ports, const BatchState& b, prn::Port port,
                       printing::Stock stock, const printing::PortStocks& pageStocks,
                       dos::Files& files) {
    if (pageStocks.Of(port).kind != pages::PageStock::Kind::Continuous)
        return PrintBatchOnPages(ports, b, port, pageStocks, files);
    const std::unique_ptr<prn::Printer> printer = printing::OpenPrinter(ports, port);
    if (!printer) return printing::kNothingSent;  // given up at the not-ready prompt
    BatchPrintingScreen();
    int skipped = 0;
    for (const BatchEntry& entry : b.list) {
        const Printed printed = PrintEntry(*printer, entry, stock, files);
        if (printed == Printed::Stopped) break;
        if (printed == Printed::Skipped) ++skipped;
    }
    printing::ClosePrinter(*printer);
    if (skipped > 0) TellSkipped(skipped);
    return printer->File().empty() ? std::string() : printing::PrintedToFile(printer->File());
}

void RunBatch(prn::Ports& ports, prn::Port port, printing::Stock stock,
              const printing::PortStocks& pageStocks, dos::Files& files) {
    BatchState b;
    b.lastPath = StartingPath(files);
    EnterBatchList(b, files);
    std::string note;
    do {
        const BatchChoice choice = EditBatch(b, files);
        if (choice == BatchChoice::Abort) return;
        note.clear();
        if (choice == BatchChoice::Print)
            note = PrintBatch(ports, b, port, stock, pageStocks, files);
    } while (AskAgain(note));
}

}  // namespace batch
