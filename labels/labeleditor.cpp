/*
 * Edits a label in rounds: its four lines are copied into an array, the form changes them in
 * place, and a menu below a listing of the result decides what follows. Edit goes round again with
 * the changed array, Continue returns a new label and Abort nothing, so the starting label is
 * never altered.
 */
#include "labels/labeleditor.h"

#include <array>
#include <string>

#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/painters.h"

namespace labels {

namespace {

// The topics of the review menu, in their order.
enum class ReviewChoice { Continue = 1, Edit, Abort };

ui::MenuRequest ReviewMenu() {
    // The entries' places must match the numbers of ReviewChoice: Continue 1, Edit 2, Abort 3.
    ui::MenuRequest m =
        ui::StandardMenu("What would you like to do?", "", {"Continue", "  Edit", "  Abort"});
    m.picksPerLine = 3;
    m.top = 12;
    m.margins = 2;
    return m;
}

// The input form over the lines; they change as typed. Ends on F1 or the semicolon key.
void EditOnForm(std::array<std::string, 5>& line) {
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 9, {ui::kDialogFrame});
    box.Center(2, ui::kTitle, "Input Label");
    for (int n = 1; n <= 4; ++n)
        box.Write(13, 3 + n, ui::kFieldCaption, "Line " + std::to_string(n) + ":");
    ui::Form form(4);
    // With Esc off, dropping the changes is left to Abort on the review menu.
    form.allowEsc = false;
    const ui::Dialog help =
        ui::OpenDialog(17, 12, 61, 17, {ui::kNoteFrame, ui::Backdrop::Kept, ui::FrameLine::Single});
    help.Center(2, ui::kHelp, "Use arrow keys  to scroll through fields.");
    help.Center(3, ui::kHelp, "Press <F1> when you are finished editing.");
    help.Center(5, ui::kHelpNote, "Read the documentation  if you need help.");
    const std::string format = ui::Replicate(40, '*');
    // After its own number each field names the previous field, the next, itself and the next
    // again, in a ring: 4 leads to 1 and 1 back to 4. The seven-character captions from column 13
    // end at 19, so fields at 21 leave one blank.
    form.DefineField(1, 4, 2, 1, 2, box.X(21), box.Y(4), line[1], format);
    form.DefineField(2, 1, 3, 2, 3, box.X(21), box.Y(5), line[2], format);
    form.DefineField(3, 2, 4, 3, 4, box.X(21), box.Y(6), line[3], format);
    form.DefineField(4, 3, 1, 4, 1, box.X(21), box.Y(7), line[4], format);
    (void)form.Edit();  // both ending keys finish the editing alike
}

}  // namespace

std::optional<Label> EditLabel(const Label& start) {
    // Element 0 is a filler so that line n is line[n].
    std::array<std::string, 5> line{"", start.name, start.first, start.second, start.third};
    for (;;) {
        EditOnForm(line);

        const ui::Dialog review = ui::OpenDialog(1, 1, 80, 6, {ui::kDialogFrame});
        for (int n = 1; n <= 4; ++n) {
            review.Write(19, 1 + n, ui::kCaption, "Line " + std::to_string(n) + ": ");
            con::TextColor(ui::kReviewedText);
            con::Write(line[static_cast<std::size_t>(n)]);
        }
        // A number outside 1 to 3 would match no case and open the form again, as Edit does.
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
