#include "batch/batcheditor.h"

#include <cstddef>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/lineeditor.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace batch {

ui::MenuRequest BatchMenu(std::initializer_list<std::string_view> topics) {
    ui::MenuRequest m = ui::StandardMenu("What would you like to do?", "", topics);
    m.margins = 20;
    return m;
}

namespace {

constexpr int kListPage = 18;  // entries listed between two pauses

// The topics of the statistics menu and of the edit menu, in their order.
enum class StatisticsChoice { Print = 1, Edit, Abort };
enum class EditChoice { List = 1, Add, Remove, Continue };

void WriteIn(int color, std::string_view text) {
    con::TextColor(color);
    con::Write(text);
}

// Moves to column x of the cursor's row, or leaves one space when a long name already reaches
// past it, so that the text after it never covers the end of the name.
void TabTo(int x) {
    if (con::WhereX() < x)
        con::GotoXY(x, con::WhereY());
    else
        con::Write(" ");
}

void ShowStatistics(const BatchState& b) {
    const uint32_t totalLabels = TotalLabels(b);
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 6, {ui::kBatchFrame});
    box.Center(2, ui::kTitle, "Batch Statistics");
    box.Write(3, 4, ui::kStatisticsCaption, "Total number of filenames in batch              : ");
    con::TextColor(ui::kValue);
    con::Write(static_cast<long>(b.list.Count()));
    con::Write(" filename(s)");
    box.Write(3, 5, ui::kStatisticsCaption, "Total number of labels needed to complete batch : ");
    con::TextColor(ui::kValue);
    con::Write(static_cast<long>(totalLabels));
    con::Write(" label(s)");
}

void PressAKey() {
    WriteIn(ui::kPressAKey, "  -- Press A Key to Continue --");
    ui::GetKey();
}

void ListFiles(const BatchState& b) {
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 25, kBatchLook);
    box.Center(2, ui::kTitle, "Batch List");
    con::Window(2, 4, 78, 23);
    con::GotoXY(1, 1);
    for (int i = 1; i <= b.list.Count(); ++i) {
        const BatchEntry& e = b.list.At(i);
        con::TextColor(ui::kListValue);
        con::Write(" ");
        con::Write(static_cast<long>(i));
        con::Write(".");
        TabTo(6);
        WriteIn(ui::kCaption, "Path/Filename : ");
        WriteIn(ui::kListValue, e.name);
        TabTo(50);
        WriteIn(ui::kCaption, "How many? : ");
        con::TextColor(ui::kListValue);
        con::Write(static_cast<long>(e.copies));
        con::WriteLn();
        if (i % kListPage == 0) {
            PressAKey();
            con::DelLine();
            con::GotoXY(1, con::WhereY());
        }
    }
    PressAKey();
    con::Window(1, 1, 80, 25);
}

// Asks until the answer names an entry of the list (1 to count); a number past the end is
// told so, anything that reads as 0 is asked again silently. The list must not be empty.
int AskEntryToRemove(const ui::Dialog& box, int count) {
    for (;;) {
        box.Write(3, 3, std::string(37, ' '));
        box.Write(3, 2, ui::kPrompt, "Which # would you like to delete? : ");
        const std::string answer = ui::EditLine({ui::kNumeric, false, false}, "", 3,
                                                ui::kNumberFieldFore, ui::kNumberFieldBack)
                                       .text;
        const int number = ParseBatchNumber(answer);
        if (number > count) {
            box.Write(3, 3, ui::kWarning, "The batch list doesn't go that high!");
            ui::GetKey();
            continue;
        }
        if (number > 0) return number;
    }
}

// Shows entry number and asks whether to delete it; true for Y, false for N, any other key
// ignored.
bool ConfirmRemoval(const ui::Dialog& box, int number, const BatchEntry& e) {
    box.MoveTo(3, 4);
    con::TextColor(ui::kListValue);
    con::Write(static_cast<long>(number));
    con::Write(".");
    WriteIn(ui::kCaption, "  Path/Filename : ");
    WriteIn(ui::kListValue, e.name);
    TabTo(45);
    WriteIn(ui::kCaption, "How Many? : ");
    con::TextColor(ui::kListValue);
    con::Write(static_cast<long>(e.copies));
    box.Write(3, 5, ui::kConfirm, "Really delete this label? (Y/N) : ");
    for (;;) {
        const int typed = keys::TypedChar(keys::Capital(ui::GetKey()));
        if (typed == 'Y') return true;
        if (typed == 'N') return false;
    }
}

void RemoveFile(BatchState& b) {
    // Nothing can be removed from an empty list: straight back to the edit menu.
    if (b.list.Empty()) return;
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 6, kBatchLook);
    const int number = AskEntryToRemove(box, b.list.Count());
    if (ConfirmRemoval(box, number, b.list.At(number))) b.list.Remove(number);
}

void EditLoop(BatchState& b, dos::Files& files) {
    const ui::MenuRequest editMenu =
        BatchMenu({"List the Files in the Batch", "Add File(s) to the Batch",
                   "Remove a File from the Batch", "Continue"});
    for (;;) {
        con::Window(1, 1, 80, 25);
        con::ClrScr();
        ui::PaintBackdrop();
        switch (static_cast<EditChoice>(ui::ShowMenu(editMenu).choice)) {
            case EditChoice::List:
                ListFiles(b);
                break;
            case EditChoice::Add:
                EnterBatchList(b, files);
                break;
            case EditChoice::Remove:
                RemoveFile(b);
                break;
            case EditChoice::Continue:
                return;
        }
    }
}

}  // namespace

uint32_t TotalLabels(const BatchState& b) {
    uint32_t total = 0;
    for (const BatchEntry& e : b.list) total += static_cast<uint32_t>(e.copies);
    return total;
}

BatchChoice EditBatch(BatchState& b, dos::Files& files) {
    const ui::MenuRequest statisticsMenu =
        BatchMenu({"Continue (Print the Batch)", "Edit the Batch List", "Abort this Batch"});
    for (;;) {
        con::Window(1, 1, 80, 25);
        con::ClrScr();
        if (b.list.Empty()) return BatchChoice::Nothing;
        ShowStatistics(b);
        switch (static_cast<StatisticsChoice>(ui::ShowMenu(statisticsMenu).choice)) {
            case StatisticsChoice::Print:
                return BatchChoice::Print;
            case StatisticsChoice::Abort:
                return BatchChoice::Abort;
            default:
                EditLoop(b, files);  // "Edit the Batch List"
        }
    }
}

}  // namespace batch
