#include "labels/labeleditor.h"

#include <array>
#include <string>

#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace labels {

namespace {

// The topics of the review menu, in their order.
enum class ReviewChoice { Continue = 1, Edit, Abort };

ui::MenuRequest ReviewMenu() {
    ui::MenuRequest m =
        ui::StandardMenu("What would you like to do?", "", {"Continue", "  Edit", "  Abort"});
    m.picksPerLine = 3;
    m.top = 12;
    m.margins = 2;
    return m;
}

// The input form over the lines; they change as typed. Ends on F1 or the semicolon key.
void EditOnForm(std::array<std::string, 5>& line) {
    ui::PaintBackdrop();
    ui::GrowBox(1, 1, 80, 9, ui::kDialogFrame, ui::kScreenBack, 2);
    con::TextBackground(ui::kScreenBack);
    ui::Center(ui::kTitle, 2, "Input Label");
    con::TextColor(ui::kFieldCaption);
    for (int n = 1; n <= 4; ++n) {
        con::GotoXY(13, 3 + n);
        con::Write("Line " + std::to_string(n) + ":");
    }
    ui::Form form(4);
    form.allowEsc = false;
    ui::GrowBox(17, 12, 61, 17, ui::kNoteFrame, ui::kScreenBack, 1);
    ui::Center(ui::kHelp, 13, "Use arrow keys  to scroll through fields.");
    ui::Center(ui::kHelp, 14, "Press <F1> when you are finished editing.");
    ui::Center(ui::kHelpNote, 16, "Read the documentation  if you need help.");
    const std::string format = ui::Replicate(40, '*');
    form.DefineField(1, 4, 2, 1, 2, 21, 4, line[1], format);
    form.DefineField(2, 1, 3, 2, 3, 21, 5, line[2], format);
    form.DefineField(3, 2, 4, 3, 4, 21, 6, line[3], format);
    form.DefineField(4, 3, 1, 4, 1, 21, 7, line[4], format);
    (void)form.Edit();  // both ending keys finish the editing alike
}

}  // namespace

std::optional<Label> EditLabel(const Label& start) {
    std::array<std::string, 5> line{"", start.name, start.first, start.second, start.third};
    for (;;) {
        EditOnForm(line);

        con::ClrScr();
        ui::PaintBackdrop();
        ui::GrowBox(1, 1, 80, 6, ui::kDialogFrame, ui::kScreenBack, 2);
        con::TextBackground(ui::kScreenBack);
        for (int n = 1; n <= 4; ++n) {
            con::GotoXY(19, 1 + n);
            con::TextColor(ui::kCaption);
            con::Write("Line " + std::to_string(n) + ": ");
            con::TextColor(ui::kReviewedText);
            con::Write(line[static_cast<std::size_t>(n)]);
        }
        switch (static_cast<ReviewChoice>(ui::ShowMenu(ReviewMenu()).choice)) {
            case ReviewChoice::Continue:
                return Label{line[1].substr(0, kLineSize), line[2].substr(0, kLineSize),
                             line[3].substr(0, kLineSize), line[4].substr(0, kLineSize)};
            case ReviewChoice::Abort:
                return std::nullopt;
            case ReviewChoice::Edit:
                break;  // the form again with the lines as they are
        }
    }
}

}  // namespace labels
