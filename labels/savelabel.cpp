#include "labels/savelabel.h"

#include "labels/dirquestion.h"
#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/lineeditor.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace labels {

namespace {

// The topics of the question about a file that exists, in their order.
enum class ExistsChoice { Overwrite = 1, Rename };

ui::MenuRequest ExistsMenu(const std::string& fileName) {
    ui::MenuRequest m =
        ui::StandardMenu("The file, " + fileName + ", already exists.",
                         "What would you like to do?", {"Overwrite it", "Rename it"});
    m.top = 13;
    m.margins = 13;
    return m;
}

// A typed answer of up to len characters in capitals, Esc not allowed.
std::string AskLine(int len) {
    const ui::LineOptions options{ui::kAlphanumeric, true, false};
    return ui::EditLine(options, "", len, ui::kAnswer, ui::kScreenBack).text;
}

}  // namespace

void AskForSave(CurrentLabel& current, dos::Files& files) {
    con::ClrScr();
    ui::PaintBackdrop();
    if (!ui::AskYesNo(0, ui::MenuBox::Edged, "Would you like to save this label to disk?", ""))
        return;
    con::TextColor(ui::kPrompt);

    for (;;) {
        const ui::Dialog box = ui::OpenDialog(1, 2, 80, 9, {ui::kDialogFrame});
        // In the colour in force: the prompt's at first, the answers' on every later pass.
        box.Write(3, 2, "Input path where you want to save the label");
        box.Write(3, 3, ui::kHint, "(Examples: C:\\LABEL, B:\\, D:\\LABEL\\SAVE)");
        box.Write(
            3, 4, ui::kPrompt,
            "(Press [ENTER] for " + files.ShownPath(files.CurrentPath(), kShownDirMax) + "): ");
        // An empty answer stays empty: the name then stands in the current directory.
        const std::string path = dos::WithClosingSeparator(AskLine(30));

        box.Write(3, 5, ui::kQuestion, "Input the name for this label:    ");
        box.Write(43, 5, ".LBL");
        box.MoveTo(35, 5);
        const std::string name = AskLine(8);
        // A name that DOS could not make (empty, or holding a separator or a drive that would
        // lead out of the directory typed) gets no question about what is there, only the
        // error question.
        const bool usable = !name.empty() && dos::IsBaseName(name);
        current.fileName = path + name + ".LBL";
        con::TextColor(ui::kAnswer);

        if (usable && files.Exists(current.fileName)) {
            const ui::MenuAnswer answer = ui::ShowMenu(ExistsMenu(current.fileName));
            if (static_cast<ExistsChoice>(answer.choice) == ExistsChoice::Rename) continue;
        }

        if (usable && WriteLabelFile(files, current.fileName, current.label).Ok()) {
            con::TextColor(ui::kSuccess);
            con::Write("Label successfully written.");
            return;
        }
        if (!ui::AskYesNo(12, ui::MenuBox::Edged, "An error occured in saving this label.",
                          "Would you like to type another filename?"))
            return;
    }
}

}  // namespace labels
