#include "labels/savelabel.h"

#include "labels/easyinpu.h"
#include "labels/labelfile.h"
#include "platform/console.h"
#include "platform/dospath.h"
#include "platform/menu.h"
#include "platform/toolkit.h"
#include "shell/globals.h"
#include "shell/prompts.h"

namespace {

// The directory answer begins after "(Press [ENTER] for " (column 3), the directory and "): ",
// and its 30 columns must end before column 80 so the cursor can stand after them.
constexpr std::size_t SHOWNDIRMAX = 80 - 3 - 19 - 3 - 30;

MENU_RECORD existsMenu() {
    MENU_RECORD m = STANDARDMENU("The file, " + LABELNAME + ", already exists.",
                                 "What would you like to do?", {"Overwrite it", "Rename it"});
    m.TOPLEFTXY = {0, 0, 13};
    m.MARGINS = 13;
    return m;
}

void askLine(std::string& answer, int len) {
    OPTIONS.THECHARSET = ALPHANUMERIC;
    OPTIONS.ALLCAPS = true;
    OPTIONS.ALLOWESC = false;
    INPUTSTRING(answer, "", len, 13, 0);
}

}  // namespace

void ASKFORSAVE() {
    con::ClrScr();
    FILLSCREEN(1, 1, 80, 25, 15, 1, 177);
    DUMMYCHOICE = static_cast<int16_t>(
        YES_NO(0, 5, "Would you like to save this label to disk?", ""));
    if (DUMMYCHOICE != 1) return;
    con::TextColor(12);

    for (;;) {
        con::ClrScr();
        FILLSCREEN(1, 1, 80, 25, 15, 1, 177);
        GROWFBOX(1, 2, 80, 9, 14, 0, 2);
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

        if (named && dos::EXIST(LABELNAME)) {
            int choice = 1, code = 0;
            DISPLAYMENU(existsMenu(), false, choice, code);
            DUMMYCHOICE = static_cast<int16_t>(choice);
            DUMMYCODE = static_cast<int16_t>(code);
            if (choice == 2) continue;
        }

        if (WRITELABELFILE(LABELNAME, THELABEL)) {
            con::TextColor(11);
            con::Write("Label successfully written.");
            return;
        }
        DUMMYCHOICE = static_cast<int16_t>(YES_NO(12, 5, "An error occured in saving this label.",
                                                  "Would you like to type another filename?"));
        if (DUMMYCHOICE != 1) return;
    }
}
