#include "labels/savelabel.h"

#include "ui/lineeditor.h"
#include "labels/labelfile.h"
#include "platform/console.h"
#include "platform/dospath.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace labels {

namespace {

// The directory answer begins after "(Press [ENTER] for " (column 3), the directory and "): ",
// and its 30 columns must end before column 80 so the cursor can stand after them.
constexpr std::size_t SHOWNDIRMAX = 80 - 3 - 19 - 3 - 30;

ui::MenuRequest existsMenu() {
    ui::MenuRequest m = ui::StandardMenu("The file, " + LABELNAME + ", already exists.",
                                 "What would you like to do?", {"Overwrite it", "Rename it"});
    m.topLeftXY = {0, 0, 13};
    m.margins = 13;
    return m;
}

void askLine(std::string& answer, int len) {
    answer = ui::EditLine({ui::kAlphanumeric, true, false}, "", len, 13, 0).text;
}

}  // namespace

void AskForSave() {
    con::ClrScr();
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    if (!ui::AskYesNo(0, 5, "Would you like to save this label to disk?", "")) return;
    con::TextColor(12);

    for (;;) {
        con::ClrScr();
        ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
        ui::GrowBox(1, 2, 80, 9, 14, 0, 2);
        con::TextBackground(0);
        THEPATH = dos::CurrentPath();
        con::GotoXY(3, 3);
        con::Write("Input path where you want to save the label");
        con::GotoXY(3, 4);
        con::TextColor(11);
        con::Write("(Examples: C:\\LABEL, B:\\, D:\\LABEL\\SAVE)");
        con::GotoXY(3, 5);
        con::TextColor(12);
        con::Write("(Press [ENTER] for " + dos::ShownPath(THEPATH, SHOWNDIRMAX) + "): ");
        askLine(THEPATH, 30);
        THEPATH = dos::WithClosingSeparator(THEPATH);

        con::GotoXY(3, 6);
        con::TextColor(13);
        con::Write("Input the name for this label:    ");
        con::GotoXY(43, 6);
        con::Write(".LBL");
        con::GotoXY(35, 6);
        askLine(LABELNAME, 8);
        // An empty name makes no file (the write refuses it): no question about a ".LBL" that
        // the folder may hold, only the error question.
        const bool named = !LABELNAME.empty();
        LABELNAME = THEPATH + LABELNAME + ".LBL";
        con::TextColor(13);

        if (named && dos::Exists(LABELNAME)) {
            if (ui::ShowMenu(existsMenu()).choice == 2) continue;
        }

        if (WriteLabelFile(LABELNAME, THELABEL)) {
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
