/*
 * Screen helpers shared by the shell: centred text, a pause for a key, the backdrop, and two small
 * menus built with STANDARDMENU and shown by DISPLAYMENU. YES_NO returns its answer, while UP
 * leaves it in globals.
 */
#include "shell/prompts.h"

#include "platform/console.h"
#include "platform/menu.h"
#include "platform/toolkit.h"
#include "shell/globals.h"

std::string CAPS(std::string_view str) {
    std::string r(str);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

void CENTER(int thecolor, int y, std::string_view thewords) {
    // Odd remainders round down: 27 characters start at column (80 - 27) / 2 = 26.
    con::GotoXY((80 - static_cast<int>(thewords.size())) / 2, y);
    con::TextColor(thecolor);
    con::WriteLn(thewords);
}

void WAITWRITE(std::string_view stringpassed) {
    con::WriteLn(stringpassed);
    GETKEY();
}

// Returns the topic number, 1 for Yes and 2 for No, not a truth value.
int YES_NO(int ycoor, int thetype, std::string_view headingone, std::string_view headingtwo) {
    MENU_RECORD yesnomenu = STANDARDMENU(headingone, headingtwo, {"Yes", "No"});
    yesnomenu.TOPLEFTXY = {0, 0, ycoor};
    yesnomenu.BOXTYPE = thetype;
    yesnomenu.MARGINS = 20;
    int choice = 1, code = 0;
    DISPLAYMENU(yesnomenu, false, choice, code);
    return choice;
}

void BACKDROP() { FILLSCREEN(1, 1, 80, 25, 15, 1, 177); }

void UP() {
    con::ClrScr();
    BACKDROP();
    DUMMYCHOICE = 1;
    MENU_RECORD m5 = STANDARDMENU("Do you have 1-up or 2-up labels?", "", {"1-Up Labels", "2-Up Labels"});
    m5.MARGINS = 10;
    int choice = DUMMYCHOICE, code = 0;
    DISPLAYMENU(m5, false, choice, code);
    DUMMYCHOICE = static_cast<int16_t>(choice);
    DUMMYCODE = static_cast<int16_t>(code);
    // Every answer but 1 counts as two-up.
    TWOUP = DUMMYCHOICE != 1;
}
