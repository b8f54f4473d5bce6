/*
 * Writes short texts at the console's cursor and asks two-way questions through the menu. Each
 * question adjusts a StandardMenu request and turns the item number from ShowMenu into a bool; Esc
 * stays disallowed, so escaped needs no check.
 */
#include "ui/prompts.h"

#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/menu.h"
#include "ui/painters.h"

namespace ui {

namespace {

// The topics of the two questions, in their order.
enum class YesNoChoice { Yes = 1, No };
enum class StockChoice { OneUp = 1, TwoUp };

}  // namespace

// Ten characters start at column (80 - 10) / 2 = 35. The text colour stays set afterwards.
void Center(int color, int y, std::string_view words) {
    con::GotoXY((80 - static_cast<int>(words.size())) / 2, y);
    con::TextColor(color);
    con::WriteLn(words);
}

void WriteAndWait(std::string_view text) {
    con::WriteLn(text);
    GetKey();
}

bool AskYesNo(int top, MenuBox box, std::string_view heading1, std::string_view heading2) {
    MenuRequest yesNo = StandardMenu(heading1, heading2, {"Yes", "No"});
    yesNo.top = top;
    yesNo.box = box;
    yesNo.margins = 20;
    return static_cast<YesNoChoice>(ShowMenu(yesNo).choice) == YesNoChoice::Yes;
}

void PaintBackdrop(int lastRow) {
    FillScreen(1, 1, 80, lastRow, kBackdropFore, kBackdropBack, 177);
}

// Clears the screen first, so unlike AskYesNo it doesn't keep what was shown around the menu.
bool AskForTwoUp(bool twoUpFirst) {
    con::ClrScr();
    PaintBackdrop();
    MenuRequest stockMenu =
        StandardMenu("Do you have 1-up or 2-up labels?", "", {"1-Up Labels", "2-Up Labels"});
    stockMenu.margins = 10;
    return static_cast<StockChoice>(ShowMenu(stockMenu, twoUpFirst ? 2 : 1).choice) ==
           StockChoice::TwoUp;
}

}  // namespace ui
