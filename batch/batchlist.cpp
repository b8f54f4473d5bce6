#include "batch/batchlist.h"

#include <limits>

#include "ui/lineeditor.h"
#include "platform/console.h"
#include "platform/dospath.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace batch {

namespace {

constexpr std::size_t PATHFIELD = 20, NAMEFIELD = 8, COPIESFIELD = 3;
// The entry window (screen columns 2 to 79, rows 7 to 23); entry lines start no lower than
// its row 15, so that a refusal's two lines still fit below.
constexpr int WX1 = 2, WY1 = 7, WX2 = 79, WY2 = 23, LASTENTRYROW = 15;

// Window column of a screen column inside the entry window.
constexpr int col(int screenColumn) { return screenColumn - WX1 + 1; }

void ask(std::string& answer, std::string_view start, std::size_t len, const ui::CharSet& set,
         bool caps) {
    answer = ui::EditLine({set, caps, false}, start, static_cast<int>(len), 15, 1).text;
}

void instructionScreen() {
    PaintBatchScreen();
    ui::GrowBox(1, 1, 80, 24, 13, 0, 2);
    ui::Center(14, 2, "Please type the names of the labels you wish to add to the batch.");
    ui::Center(12, 3, "You may enter up to -150- labels.");
    ui::Center(11, 4, "Press [ENTER] when asked for FILENAME to end the batch list.");
    ui::Center(10, 5, "Please read the documentation if you need help.");
}

// What Add shows when the list cannot take another entry.
void listIsFull() {
    PaintBatchScreen();
    ui::GrowBox(1, 10, 80, 12, 13, 0, 2);
    ui::Center(12, 11, "The batch list is full (150 labels).  Press a key to go back.");
    ui::GetKey();
}

// Two lines in light blue on the rows below window row y.
void refuse(int y, std::string_view first, std::string_view second) {
    ui::Center(9, y + 1, first);
    ui::Center(9, y + 2, second);
}

}  // namespace

void PaintBatchScreen() {
    con::Window(1, 1, 80, 25);
    con::TextBackground(0);
    con::ClrScr();
    ui::FillScreen(1, 1, 80, 24, 15, 1, 177);
}

int NumberOf(std::string_view answer) {
    std::size_t i = answer.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    long value = 0;
    for (; i < answer.size(); ++i) {
        if (answer[i] < '0' || answer[i] > '9') return 0;
        value = value * 10 + (answer[i] - '0');
        if (value > std::numeric_limits<int16_t>::max()) return 0;
    }
    return static_cast<int>(value);
}

std::string StartingPath() {
    std::string shown = dos::ShownPath(dos::CurrentPath(), std::string::npos);
    return shown.size() <= PATHFIELD ? shown : ".";
}

std::string CompletedPath(std::string_view answer) {
    return answer.empty() ? "/" : dos::WithClosingSeparator(std::string(answer));
}

bool EntryFileExists(std::string_view pathandname) {
    std::size_t sep = pathandname.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? pathandname : pathandname.substr(sep + 1);
    if (name.find_first_of("*?") != std::string_view::npos) return false;
    if (!dos::Exists(pathandname)) return false;
    auto info = dos::Examine(pathandname);
    return !(info && info->isDir);
}

void EnterBatchList(BatchState& b) {
    if (b.count >= kBatchSize) {
        listIsFull();
        return;
    }
    instructionScreen();
    con::Window(WX1, WY1, WX2, WY2);
    b.HEREX = 2;
    b.HEREY = 1;
    for (;;) {
        const int y = b.HEREY;
        con::GotoXY(b.HEREX, y);
        con::TextColor(14);
        con::Write(static_cast<long>(b.count) + 1);
        con::Write(". ");
        con::GotoXY(col(9), y);
        con::TextColor(12);
        con::Write("Path : ");
        ask(b.PATH, b.lastPath, PATHFIELD, ui::kAlphanumeric, true);

        con::GotoXY(col(36), y);
        con::TextColor(12);
        con::Write("  Filename : ");
        con::GotoXY(col(57), y);
        con::TextColor(15);
        con::TextBackground(1);
        con::Write(".LBL");
        con::TextBackground(0);
        con::GotoXY(col(49), y);
        ask(b.name, "", NAMEFIELD, ui::kAlphanumeric, true);

        b.PATH = CompletedPath(b.PATH);
        if (b.name.empty()) break;
        b.name += ".LBL";

        b.EXISTS = EntryFileExists(b.PATH + b.name);
        int copies = 0;
        if (b.EXISTS) {
            con::GotoXY(col(61), y);
            con::TextColor(12);
            con::Write("  How many? : ");
            ask(b.HOWMANY, "", COPIESFIELD, ui::kNumeric, false);
            copies = NumberOf(b.HOWMANY);
        }

        std::string why, why2;  // the two lines of a refusal
        if (!b.EXISTS) {
            why = "The file " + b.PATH + b.name + " does not exist!";
            why2 = "It is not added to the batch list.";
        } else if (copies == 0) {
            why = "You must answer a non-0 amount to the question 'How Many?'";
            why2 = "This label is not added to the batch.";
        } else {
            BatchEntry& e = b.entries[static_cast<std::size_t>(++b.count)];
            e.name = (b.PATH + b.name).substr(0, kNameSize);
            e.copies = static_cast<int16_t>(copies);
        }
        if (why.empty()) {
            b.HEREY = static_cast<uint8_t>(y + 1);
        } else {
            refuse(y, why, why2);
            b.HEREY = static_cast<uint8_t>(y + 4);
        }
        b.lastPath = b.PATH;

        if (b.HEREY > LASTENTRYROW) {
            con::ClrScr();
            b.HEREY = 1;
            // A refusal would vanish the moment it was written: it stays, at the window's top.
            if (!why.empty()) {
                refuse(0, why, why2);
                b.HEREY = 4;
            }
        }
        b.HEREX = 2;
        if (b.count >= kBatchSize) break;
    }
    con::Window(1, 1, 80, 25);
}

}  // namespace batch
