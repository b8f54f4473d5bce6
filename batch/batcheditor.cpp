#include "batch/batcheditor.h"

#include <string>

#include "ui/lineeditor.h"
#include "platform/console.h"
#include "ui/painters.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace batch {

ui::MenuRequest BatchMenu(std::initializer_list<std::string_view> topics) {
    ui::MenuRequest m = ui::StandardMenu("What would you like to do?", "", topics);
    m.margins = 20;
    return m;
}

namespace {

constexpr int LISTPAGE = 18;  // entries listed between two pauses

int16_t showMenu(const ui::MenuRequest& m) { return static_cast<int16_t>(ui::ShowMenu(m).choice); }

void writeIn(int color, std::string_view text) {
    con::TextColor(color);
    con::Write(text);
}

// Moves to column x of the cursor's row, or leaves one space when a long name already reaches
// past it, so that the text after it never covers the end of the name.
void tabTo(int x) {
    if (con::WhereX() < x)
        con::GotoXY(x, con::WhereY());
    else
        con::Write(" ");
}

void statistics(BatchState& b) {
    b.TOTALLABELS = TotalLabels(b);
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    ui::GrowBox(1, 1, 80, 6, 13, 0, 2);
    ui::Center(14, 2, "Batch Statistics");
    con::GotoXY(3, 4);
    writeIn(12, "Total number of filenames in batch              : ");
    con::TextColor(11);
    con::Write(static_cast<long>(b.count));
    con::Write(" filename(s)");
    con::GotoXY(3, 5);
    writeIn(12, "Total number of labels needed to complete batch : ");
    con::TextColor(11);
    con::Write(static_cast<long>(b.TOTALLABELS));
    con::Write(" label(s)");
}

void pressAKey() {
    writeIn(10, "  -- Press A Key to Continue --");
    ui::GetKey();
}

void listFiles(BatchState& b) {
    con::Window(1, 1, 80, 25);
    ui::FillScreen(1, 1, 80, 24, 15, 1, 177);
    ui::GrowBox(1, 1, 80, 25, 13, 0, 2);
    ui::Center(14, 2, "Batch List");
    con::Window(2, 4, 78, 23);
    con::GotoXY(1, 1);
    for (b.COUNT2 = 1; b.COUNT2 <= b.count; ++b.COUNT2) {
        const BatchEntry& e = b.entries[static_cast<std::size_t>(b.COUNT2)];
        con::TextColor(12);
        con::Write(" ");
        con::Write(static_cast<long>(b.COUNT2));
        con::Write(".");
        tabTo(6);
        writeIn(11, "Path/Filename : ");
        writeIn(12, e.name);
        tabTo(50);
        writeIn(11, "How many? : ");
        con::TextColor(12);
        con::Write(static_cast<long>(e.copies));
        con::WriteLn();
        if (b.COUNT2 % LISTPAGE == 0) {
            pressAKey();
            con::DelLine();
            con::GotoXY(1, con::WhereY());
        }
    }
    pressAKey();
    con::Window(1, 1, 80, 25);
}

void removeFile(BatchState& b) {
    // Nothing can be removed from an empty list: straight back to the edit menu.
    if (b.count == 0) return;
    PaintBatchScreen();
    ui::GrowBox(1, 1, 80, 6, 13, 0, 2);
    for (;;) {
        con::GotoXY(3, 3);
        con::Write(std::string(37, ' '));
        con::GotoXY(3, 2);
        writeIn(12, "Which # would you like to delete? : ");
        b.DUMMYSTRING = ui::EditLine({ui::kNumeric, false, false}, "", 3, 15, 4).text;
        const int n = NumberOf(b.DUMMYSTRING);
        b.WHICHDELETE = static_cast<uint16_t>(n);
        if (n > b.count) {
            con::GotoXY(3, 3);
            writeIn(9, "The batch list doesn't go that high!");
            ui::GetKey();
            continue;
        }
        if (n > 0) break;
    }
    const auto at = static_cast<std::size_t>(b.WHICHDELETE);
    const BatchEntry& e = b.entries[at];
    con::GotoXY(3, 4);
    con::TextColor(12);
    con::Write(static_cast<long>(b.WHICHDELETE));
    con::Write(".");
    writeIn(11, "  Path/Filename : ");
    writeIn(12, e.name);
    tabTo(45);
    writeIn(11, "How Many? : ");
    con::TextColor(12);
    con::Write(static_cast<long>(e.copies));
    con::GotoXY(3, 5);
    writeIn(9, "Really delete this label? (Y/N) : ");
    do {
        b.CH = ui::Caps(std::string(1, static_cast<char>(ui::GetKey())))[0];
    } while (b.CH != 'Y' && b.CH != 'N');
    if (b.CH != 'Y') return;
    for (std::size_t i = at; i < static_cast<std::size_t>(b.count); ++i)
        b.entries[i] = b.entries[i + 1];
    b.entries[static_cast<std::size_t>(b.count)] = BatchEntry{};
    --b.count;
}

void editLoop(BatchState& b) {
    b.AM1 = BatchMenu({"List the Files in the Batch", "Add File(s) to the Batch",
                       "Remove a File from the Batch", "Continue"});
    for (;;) {
        con::Window(1, 1, 80, 25);
        con::ClrScr();
        ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
        b.NOTHERCHOICE = showMenu(b.AM1);
        switch (b.NOTHERCHOICE) {
            case 1: listFiles(b); break;
            case 2: EnterBatchList(b); break;
            case 3: removeFile(b); break;
            case 4: return;
            default: break;
        }
    }
}

}  // namespace

uint32_t TotalLabels(const BatchState& b) {
    uint32_t total = 0;
    for (int16_t i = 1; i <= b.count; ++i)
        total += static_cast<uint32_t>(b.entries[static_cast<std::size_t>(i)].copies);
    return total;
}

BatchChoice EditBatch(BatchState& b) {
    b.CEA = BatchMenu({"Continue (Print the Batch)", "Edit the Batch List", "Abort this Batch"});
    for (;;) {
        con::Window(1, 1, 80, 25);
        con::ClrScr();
        if (b.count == 0) return BatchChoice::Nothing;
        statistics(b);
        switch (showMenu(b.CEA)) {
            case 1: return BatchChoice::Print;
            case 3: return BatchChoice::Abort;
            default: editLoop(b);
        }
    }
}

}  // namespace batch
