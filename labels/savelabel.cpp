#include "labels/savelabel.h"

#include "ui/lineeditor.h"
#include "labels/labelfile.h"
#include "platform/terminal/console.h"
#include "platform/files/dospath.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace labels {

namespace {

// The directory answer begins after "(Press [ENTER] for " (column 3), the directory and "): ",
// and its 30 columns must end before column 80 so the cursor can stand after them.
constexpr std::size_t kShownDirMax = 80 - 3 - 19 - 3 - 30;

ui::MenuRequest ExistsMenu(const std::string& fileName) {
    ui::MenuRequest m = ui::StandardMenu("The file, " + fileName + ", already exists.",
                                         "What would you like to do?", {"Overwrite it", "Rename it"});
    m.topLeftXY = {0, 0, 13};
    m.margins = 13;
    return m;
}

// A typed answer of up to len characters in capitals, Esc not allowed.
std::string AskLine(int len) {
    return ui::EditLine({ui::kAlphanumeric, true, false}, "", len, 13, 0).text;
}

}  // namespace

void AskForSave(CurrentLabel& current, dos::Files& files) {
    con::ClrScr();
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    if (!ui::AskYesNo(0, 5, "Would you like to save this label to disk?", "")) return;
    con::TextColor(12);

    for (;;) {
        con::ClrScr();
        ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
        ui::GrowBox(1, 2, 80, 9, 14, 0, 2);
        con::TextBackground(0);
        con::GotoXY(3, 3);
        con::Write("Input path where you want to save the label");
        con::GotoXY(3, 4);
        con::TextColor(11);
        con::Write("(Examples: C:\\LABEL, B:\\, D:\\LABEL\\SAVE)");
        con::GotoXY(3, 5);
        con::TextColor(12);
        con::Write("(Press [ENTER] for " + files.ShownPath(files.CurrentPath(), kShownDirMax) + "): ");
        // An empty answer stays empty: the name then stands in the current directory.
        const std::string path = dos::WithClosingSeparator(AskLine(30));

        con::GotoXY(3, 6);
        con::TextColor(13);
        con::Write("Input the name for this label:    ");
        con::GotoXY(43, 6);
        con::Write(".LBL");
        con::GotoXY(35, 6);
        const std::string name = AskLine(8);
        // A name that DOS could not make (empty, or holding a separator or a drive that would
        // lead out of the directory typed) gets no question about what is there, only the
        // error question.
        const bool usable = !name.empty() && dos::IsBaseName(name);
        current.fileName = path + name + ".LBL";
        con::TextColor(13);

        if (usable && files.Exists(current.fileName)) {
            if (ui::ShowMenu(ExistsMenu(current.fileName)).choice == 2) continue;
        }

        if (usable && WriteLabelFile(files, current.fileName, current.label)) {
            con::TextColor(11);
            con::Write("Label successfully written.");
            return;
        }
        if (!ui::AskYesNo(12, 5, "An error occured in saving this label.",
                          "Would you like to type another filename?"))
            return;
    }
}

}  // namespace labels
