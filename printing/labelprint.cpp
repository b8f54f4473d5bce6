#include "printing/labelprint.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "platform/terminal/console.h"
#include "printing/labelrun.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace printing {

namespace {

constexpr int kNoteRow = 22;  // the closing question's row for what became of the run

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The label shown at the top of the screen, captions in light cyan, texts in light green.
void ShowLabel(const labels::Label& label) {
    const ui::Dialog box =
        ui::OpenDialog(1, 1, 80, 6, {ui::kLabelFrame, ui::Backdrop::Full, ui::FrameLine::Single});
    const std::pair<const char*, const std::string*> rows[] = {
        {"       Title: ", &label.name},
        {"  First Line: ", &label.first},
        {" Second Line: ", &label.second},
        {"  Third Line: ", &label.third},
    };
    int row = 2;
    for (const auto& [caption, text] : rows) {
        box.Write(2, row++, ui::kCaption, caption);
        con::TextColor(ui::kLabelText);
        con::Write(*text);
    }
}

// Asks for the number of copies; 0 when the answer is not a whole number.
long AskCopies() {
    const ui::Dialog box = ui::OpenDialog(1, 7, 80, 9, {ui::kDialogFrame});
    box.Write(3, 2, ui::kQuestion, "How many copies of this label would you like: ");
    con::TextColor(ui::kTypedCopies);
    return ParseCopiesAnswer(con::ReadLn(126)).number;
}

// The progress of a run: the file name, "Printing #copy of copies" and the key hint. After the
// first pitch only the counter changes, so only the counter is written again; the cursor and
// colour are left as after the whole.
class Progress {
public:
    Progress(const std::string& fileName, long copies) : fileName_(fileName), copies_(copies) {}

    void Show(long copy) {
        if (!shown_) {
            con::GotoXY(3, 3);
            con::TextColor(ui::kProgressTitle);
            con::Write("Printing......");
            con::Write(fileName_);
        }
        ShowPrintingCount(copy, copies_, !shown_);
        con::TextColor(ui::kProgressHint);
        if (!shown_) {
            con::GotoXY(3, 8);
            con::Write(kHint);
            shown_ = true;
        } else {
            con::GotoXY(3 + int(kHint.size()), 8);
        }
    }

private:
    static constexpr std::string_view kHint =
        "Press [ESC] to stop printing or [P] to pause printing";
    const std::string& fileName_;
    long copies_;
    bool shown_ = false;
};

// The Printing screen: its box and the picture of the stock the run fills.
void PrintingScreen(const labels::Label& label, const ui::StockGeometry& stock) {
    ui::OpenDialog(1, 2, 80, 16, {ui::kDialogFrame});
    DrawPreview(stock, label);
}

// The run of copies of the label: on a sheet the start label asked, the printer prompt, the
// Printing screen with its picture of the stock, then the copies. The closing screen's note.
std::string PrintCopies(const PrintSetup& setup, const labels::CurrentLabel& current, long copies) {
    const std::unique_ptr<LabelRun> run = MakeRun(setup);
    if (platform::Result<void> begun = run->Begin(RunOf::Labels); !begun) return begun.Error().what;
    AskPrinterOn(12, ui::kNoteFrame, ui::kNotice, PromptPlacing::FromColumn3);
    if (run->Open(copies)) {
        PrintingScreen(current.label, run->Geometry(copies));
        Progress progress(current.fileName, copies);
        (void)run->Add({current.label, copies}, [&progress](long copy) { progress.Show(copy); });
    }
    return run->Finish().words;
}

// The topics of the closing question, in their order.
enum class MoreLabels { Yes = 1, No, Same };

// note: what became of the run, on row 22 under the menu.
MoreLabels AskForMore(const std::string& note) {
    con::ClrScr();
    ui::PaintBackdrop();
    if (!note.empty()) ui::Center(ui::kNotice, kNoteRow, note.substr(0, 78));
    ui::MenuRequest moreMenu = ui::StandardMenu(
        "Would you like to save/print more labels?", "",
        {"         Yes          ", "         No           ", "More of the SAME label"});
    moreMenu.margins = 20;
    return static_cast<MoreLabels>(ui::ShowMenu(moreMenu).choice);
}

}  // namespace

CopiesAnswer ParseCopiesAnswer(std::string_view typed) {
    const auto invalid = [](std::size_t i) {
        return CopiesAnswer{0, static_cast<int16_t>(std::min<std::size_t>(i + 1, INT16_MAX))};
    };
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == ' ') ++i;
    bool negative = false;
    if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
    int base = 10;
    if (i < typed.size() && typed[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= typed.size()) return invalid(i);  // no digits at all
    const long limit = negative ? 32768 : 32767;
    long value = 0;
    for (; i < typed.size(); ++i) {
        const int digit = HexDigit(typed[i]);
        if (digit < 0 || digit >= base) return invalid(i);
        value = value * base + digit;
        if (value > limit) return invalid(i);  // beyond the 16-bit range
    }
    return CopiesAnswer{static_cast<int16_t>(negative ? -value : value), 0};
}

AfterPrinting PrintLabels(const PrintSetup& setup, const labels::CurrentLabel& current) {
    for (;;) {
        ShowLabel(current.label);
        std::string note;
        if (ui::AskYesNo(8, ui::MenuBox::Edged, "Do you want to print this label?", "")) {
            const long copies = AskCopies();
            // Not a whole number of at least 1: nothing printed.
            // A library's fault inside the run (memory, say) ends the run, not the program:
            // the label typed stays, to be printed again.
            if (copies >= 1) {
                try {
                    note = PrintCopies(setup, current, copies);
                } catch (const std::bad_alloc&) {
                    note = "Not printed: out of memory";
                } catch (const std::exception& e) {
                    note = std::string("Not printed: ") + e.what();
                }
            }
        }
        switch (AskForMore(note)) {
            case MoreLabels::Yes:
                return AfterPrinting::Another;
            case MoreLabels::No:
                return AfterPrinting::Done;
            case MoreLabels::Same:
                break;
        }
    }
}

}  // namespace printing
