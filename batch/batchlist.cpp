#include "batch/batchlist.h"

#include <limits>
#include <optional>
#include <utility>

#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/lineeditor.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace batch {

namespace {

constexpr std::size_t kPathField = 20, kNameField = 8, kCopiesField = 3;
// The entry window (screen columns 2 to 79, rows 7 to 23); entry lines start no lower than
// its row 15, so that a refusal's two lines still fit below.
constexpr int kWindowLeft = 2, kWindowTop = 7, kWindowRight = 79, kWindowBottom = 23;
constexpr int kLastEntryRow = 15;
// Every entry line starts at this column of the entry window.
constexpr int kLineStart = 2;

// Window column of a screen column inside the entry window.
constexpr int WindowColumn(int screenColumn) { return screenColumn - kWindowLeft + 1; }

// One answer field in white on blue; Esc is not accepted.
std::string AskField(std::string_view start, std::size_t length, const ui::CharSet& set,
                     bool caps) {
    const int len = static_cast<int>(length);
    return ui::EditLine({set, caps, false}, start, len, ui::kFieldFore, ui::kFieldBack).text;
}

void ShowInstructions() {
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 24, kBatchLook);
    box.Center(2, ui::kTitle, "Please type the names of the labels you wish to add to the batch.");
    box.Center(3, ui::kPrompt, "You may enter up to -150- labels.");
    box.Center(4, ui::kHint, "Press [ENTER] when asked for FILENAME to end the batch list.");
    box.Center(5, ui::kManualNote, "Please read the documentation if you need help.");
}

// What Add shows when the list cannot take another entry.
void ShowListIsFull() {
    const ui::Dialog box = ui::OpenDialog(1, 10, 80, 12, kBatchLook);
    box.Center(2, ui::kPrompt, "The batch list is full (150 labels).  Press a key to go back.");
    ui::GetKey();
}

// The answers of one entry line: the path with its closing separator, the name with ".LBL"
// (empty when no name was typed), whether that file is one entry accepts, and the copies typed
// (0 when not asked).
struct EntryAnswers {
    std::string path;
    std::string name;
    bool exists = false;
    int copies = 0;
};

// Asks the questions of entry number on window row y; the copies only for a file that exists.
EntryAnswers AskEntry(const dos::Files& files, long number, int y, std::string_view defaultPath) {
    EntryAnswers answers;
    con::GotoXY(kLineStart, y);
    con::TextColor(ui::kEntryNumber);
    con::Write(number);
    con::Write(". ");
    con::GotoXY(WindowColumn(9), y);
    con::TextColor(ui::kPrompt);
    con::Write("Path : ");
    const std::string path = AskField(defaultPath, kPathField, ui::kAlphanumeric, true);

    con::GotoXY(WindowColumn(36), y);
    con::TextColor(ui::kPrompt);
    con::Write("  Filename : ");
    con::GotoXY(WindowColumn(57), y);
    con::TextColor(ui::kFieldFore);
    con::TextBackground(ui::kFieldBack);
    con::Write(".LBL");
    con::TextBackground(ui::kScreenBack);
    con::GotoXY(WindowColumn(49), y);
    const std::string name = AskField("", kNameField, ui::kAlphanumeric, true);

    answers.path = CompletedPath(path);
    if (name.empty()) return answers;
    answers.name = name + ".LBL";
    answers.exists = EntryFileExists(files, answers.path + answers.name);
    if (answers.exists) {
        con::GotoXY(WindowColumn(61), y);
        con::TextColor(ui::kPrompt);
        con::Write("  How many? : ");
        answers.copies = ParseBatchNumber(AskField("", kCopiesField, ui::kNumeric, false));
    }
    return answers;
}

// The two lines that tell why an entry is not added.
struct Refusal {
    std::string first, second;
};

std::optional<Refusal> RefusalOf(const EntryAnswers& answers) {
    if (!answers.exists)
        return Refusal{"The file " + answers.path + answers.name + " does not exist!",
                       "It is not added to the batch list."};
    if (answers.copies == 0)
        return Refusal{"You must answer a non-0 amount to the question 'How Many?'",
                       "This label is not added to the batch."};
    return std::nullopt;
}

// The refusal in light blue on the two rows below window row y.
void ShowRefusal(int y, const Refusal& refusal) {
    ui::Center(ui::kWarning, y + 1, refusal.first);
    ui::Center(ui::kWarning, y + 2, refusal.second);
}

}  // namespace

const BatchEntry& BatchList::At(int number) const {
    return entries_.at(static_cast<std::size_t>(number - 1));
}

bool BatchList::Add(BatchEntry entry) {
    if (Full()) return false;
    entries_.push_back(std::move(entry));
    return true;
}

void BatchList::Remove(int number) {
    if (number < 1 || number > Count()) return;
    entries_.erase(entries_.begin() + (number - 1));
}

int ParseBatchNumber(std::string_view answer) {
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

std::string StartingPath(const dos::Files& files) {
    std::string shown = files.ShownPath(files.CurrentPath(), std::string::npos);
    return shown.size() <= kPathField ? shown : ".";
}

std::string CompletedPath(std::string_view answer) {
    return answer.empty() ? "/" : dos::WithClosingSeparator(std::string(answer));
}

bool EntryFileExists(const dos::Files& files, std::string_view pathAndName) {
    std::size_t sep = pathAndName.find_last_of("/\\");
    std::string_view name =
        sep == std::string_view::npos ? pathAndName : pathAndName.substr(sep + 1);
    if (name.find_first_of("*?") != std::string_view::npos) return false;
    if (!files.Exists(pathAndName)) return false;
    auto info = files.Examine(pathAndName);
    return !(info && info.Value().isDir);
}

void EnterBatchList(BatchState& b, dos::Files& files) {
    if (b.list.Full()) {
        ShowListIsFull();
        return;
    }
    ShowInstructions();
    con::Window(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
    int lineRow = 1;  // window row of the next entry line
    for (;;) {
        const int y = lineRow;
        const EntryAnswers answers = AskEntry(files, b.list.Count() + 1L, y, b.lastPath);
        if (answers.name.empty()) break;

        const std::optional<Refusal> refusal = RefusalOf(answers);
        if (refusal) {
            ShowRefusal(y, *refusal);
            lineRow = y + 4;
        } else {
            b.list.Add({(answers.path + answers.name).substr(0, kNameSize),
                        static_cast<int16_t>(answers.copies)});
            lineRow = y + 1;
        }
        b.lastPath = answers.path;

        if (lineRow > kLastEntryRow) {
            con::ClrScr();
            lineRow = 1;
            // A refusal would vanish the moment it was written: it stays, at the window's top.
            if (refusal) {
                ShowRefusal(0, *refusal);
                lineRow = 4;
            }
        }
        if (b.list.Full()) break;
    }
    con::Window(1, 1, 80, 25);
}

}  // namespace batch
