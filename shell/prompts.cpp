#include "shell/prompts.h"

#include "platform/console.h"
#include "platform/menu.h"
#include "platform/toolkit.h"
#include "shell/globals.h"

namespace {

MENU_RECORD standardMenu(std::string_view h1, std::string_view h2) {
    MENU_RECORD m;
    m.HEADING1 = std::string(h1);
    m.HEADING2 = std::string(h2);
    m.COLORS = STANDARDCOLORS;
    m.BOXTYPE = 5;
    return m;
}

}  // namespace

std::string CAPS(std::string_view str) {
    std::string r(str);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

void CENTER(int thecolor, int y, std::string_view thewords) {
    con::GotoXY((80 - static_cast<int>(thewords.size())) / 2, y);
    con::TextColor(thecolor);
    con::WriteLn(thewords);
}

void WAITWRITE(std::string_view stringpassed) {
    con::WriteLn(stringpassed);
    GETKEY();
}

int YES_NO(int ycoor, int thetype, std::string_view headingone, std::string_view headingtwo) {
    MENU_RECORD yesnomenu = standardMenu(headingone, headingtwo);
    yesnomenu.TOPIC[1] = "Yes";
    yesnomenu.TOPIC[2] = "No";
    yesnomenu.TOTALPICKS = 2;
    yesnomenu.PICKSPERLINE = 1;
    yesnomenu.ADDPREFIX = 0;
    yesnomenu.TOPLEFTXY = {0, 0, ycoor};
    yesnomenu.BOXTYPE = thetype;
    yesnomenu.MARGINS = 20;
    yesnomenu.ALLOWESC = false;
    int choice = 1, code = 0;
    DISPLAYMENU(yesnomenu, false, choice, code);
    return choice;
}

void BACKDROP() { FILLSCREEN(1, 1, 80, 25, 15, 1, 177); }

void UP() {
    con::ClrScr();
    BACKDROP();
    DUMMYCHOICE = 1;
    MENU_RECORD m5 = standardMenu("Do you have 1-up or 2-up labels?", "");
    m5.TOPIC[1] = "1-Up Labels";
    m5.TOPIC[2] = "2-Up Labels";
    m5.TOTALPICKS = 2;
    m5.PICKSPERLINE = 1;
    m5.ADDPREFIX = 0;
    m5.TOPLEFTXY = {0, 0, 0};
    m5.MARGINS = 10;
    m5.ALLOWESC = false;
    int choice = DUMMYCHOICE, code = 0;
    DISPLAYMENU(m5, false, choice, code);
    DUMMYCHOICE = static_cast<int16_t>(choice);
    DUMMYCODE = static_cast<int16_t>(code);
    TWOUP = DUMMYCHOICE != 1;
}
