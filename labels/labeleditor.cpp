#include "labels/labeleditor.h"

#include <array>
#include <string>

#include "platform/console.h"
#include "platform/formedit.h"
#include "platform/menu.h"
#include "platform/toolkit.h"
#include "shell/globals.h"
#include "shell/prompts.h"

namespace {

MENU_RECORD reviewMenu() {
    MENU_RECORD m = STANDARDMENU("What would you like to do?", "", {"Continue", "  Edit", "  Abort"});
    m.PICKSPERLINE = 3;
    m.TOPLEFTXY = {0, 0, 12};
    m.MARGINS = 2;
    return m;
}

void formScreen(std::array<std::string, 5>& line) {
    FILLSCREEN(1, 1, 80, 25, 15, 1, 177);
    GROWFBOX(1, 1, 80, 9, 14, 0, 2);
    con::TextBackground(0);
    CENTER(14, 2, "Input Label");
    con::TextColor(9);
    for (int n = 1; n <= 4; ++n) {
        con::GotoXY(13, 3 + n);
        con::Write("Line " + std::to_string(n) + ":");
    }
    IO_SOUNDBEEPER(false);
    IO_SETFIELDS(4);
    IO_ALLOWESC(false);
    GROWFBOX(17, 12, 61, 17, 13, 0, 1);
    CENTER(14, 13, "Use arrow keys  to scroll through fields.");
    CENTER(14, 14, "Press <F1> when you are finished editing.");
    CENTER(12, 16, "Read the documentation  if you need help.");
    const std::string format = REPLICATE(40, '*');
    IO_DEFINESTR(1, 4, 2, 1, 2, 21, 4, line[1], format);
    IO_DEFINESTR(2, 1, 3, 2, 3, 21, 5, line[2], format);
    IO_DEFINESTR(3, 2, 4, 3, 4, 21, 6, line[3], format);
    IO_DEFINESTR(4, 3, 1, 4, 1, 21, 7, line[4], format);
    int code = 0;
    IO_EDIT(code);
    CODE = static_cast<int16_t>(code);
    IO_RESETFIELDS();
}

}  // namespace

void INPUTLABEL(LABELTYPE& zlabel, std::string_view maybe) {
    std::array<std::string, 5> line{};  // LINE[1] to LINE[4]
    if (maybe == "y") {
        line[1] = zlabel.NAME;
        line[2] = zlabel.FIRST;
        line[3] = zlabel.SECOND;
        line[4] = zlabel.THIRD;
    }
    for (;;) {
        formScreen(line);

        con::ClrScr();
        FILLSCREEN(1, 1, 80, 25, 15, 1, 177);
        GROWFBOX(1, 1, 80, 6, 14, 0, 2);
        con::TextBackground(0);
        for (int n = 1; n <= 4; ++n) {
            con::GotoXY(19, 1 + n);
            con::TextColor(11);
            con::Write("Line " + std::to_string(n) + ": ");
            con::TextColor(3);
            con::Write(line[static_cast<std::size_t>(n)]);
        }
        int choice = 1, code = 0;
        DISPLAYMENU(reviewMenu(), false, choice, code);
        DUMMYCHOICE = static_cast<int16_t>(choice);
        DUMMYCODE = static_cast<int16_t>(code);
        if (choice == 1) {
            zlabel.NAME = line[1].substr(0, 40);
            zlabel.FIRST = line[2].substr(0, 40);
            zlabel.SECOND = line[3].substr(0, 40);
            zlabel.THIRD = line[4].substr(0, 40);
            return;
        }
        if (choice == 3) {
            ABORT = true;
            return;
        }
    }
}
