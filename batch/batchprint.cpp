#include "batch/batchprint.h"

#include <memory>
#include <optional>
#include <string>

#include "batch/batcheditor.h"
#include "labels/labelfile.h"
#include "platform/terminal/console.h"
#include "printing/labelrun.h"
#include "printing/printerport.h"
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

}  // namespace

std::string PrintBatch(const printing::PrintSetup& setup, const BatchState& b) {
    // The batch steps every count in twos on 2-up stock, printing a pair at every step.
    printing::PrintSetup paired = setup;
    paired.pairing = printing::Pairing::AlwaysPairs;
    const std::unique_ptr<printing::LabelRun> run = printing::MakeRun(paired);
    if (platform::Result<void> begun = run->Begin(printing::RunOf::Labels); !begun)
        return begun.Error().what;
    // Given up at the not-ready prompt, the run's words say nothing was sent.
    if (!run->Open(0)) return run->Finish().words;
    BatchPrintingScreen();
    int skipped = 0;
    for (const BatchEntry& entry : b.list) {
        const std::optional<labels::Label> label = StartEntry(entry, setup.files);
        if (!label) {
            ++skipped;
            continue;
        }
        if (!run->Add({*label, entry.copies}, [&entry](long copy) { ProgressLine(copy, entry); }))
            break;
    }
    if (skipped > 0) TellSkipped(skipped);
    return run->Finish().words;
}

void RunBatch(const printing::PrintSetup& setup) {
    dos::Files& files = setup.files;
    BatchState b;
    b.lastPath = StartingPath(files);
    EnterBatchList(b, files);
    std::string note;
    do {
        const BatchChoice choice = EditBatch(b, files);
        if (choice == BatchChoice::Abort) return;
        note.clear();
        if (choice == BatchChoice::Print) note = PrintBatch(setup, b);
    } while (AskAgain(note));
}

}  // namespace batch
