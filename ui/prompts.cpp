#include "ui/prompts.h"

#include "platform/console.h"
#include "ui/menu.h"
#include "ui/painters.h"

namespace ui {

std::string Caps(std::string_view str) {
    std::string r(str);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

void Center(int thecolor, int y, std::string_view thewords) {
    con::GotoXY((80 - static_cast<int>(thewords.size())) / 2, y);
    con::TextColor(thecolor);
    con::WriteLn(thewords);
}

void WriteAndWait(std::string_view stringpassed) {
    con::WriteLn(stringpassed);
    GetKey();
}

bool AskYesNo(int ycoor, int thetype, std::string_view headingone, std::string_view headingtwo) {
    MenuRequest yesnomenu = StandardMenu(headingone, headingtwo, {"Yes", "No"});
    yesnomenu.topLeftXY = {0, 0, ycoor};
    yesnomenu.boxType = thetype;
    yesnomenu.margins = 20;
    return ShowMenu(yesnomenu).choice == 1;
}

void PaintBackdrop() { FillScreen(1, 1, 80, 25, 15, 1, 177); }

bool AskForTwoUp() {
    con::ClrScr();
    PaintBackdrop();
    MenuRequest m5 = StandardMenu("Do you have 1-up or 2-up labels?", "", {"1-Up Labels", "2-Up Labels"});
    m5.margins = 10;
    return ShowMenu(m5).choice != 1;
}

}  // namespace ui
