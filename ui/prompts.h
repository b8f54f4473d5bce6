// Small dialog operations shared by every screen.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// str with a..z made capitals; every other byte unchanged.
std::string Caps(std::string_view str);
// Writes the words centred on row y in colour thecolor on the current background, then ends
// the line.
void Center(int thecolor, int y, std::string_view thewords);
// Writes the text at the cursor, ends the line and waits for any key.
void WriteAndWait(std::string_view stringpassed);
// A Yes/No menu with its top row at ycoor (0: centred) in box style thetype; true for Yes.
bool AskYesNo(int ycoor, int thetype, std::string_view headingone, std::string_view headingtwo);
// The 1-up or 2-up question; true for 2-up.
bool AskForTwoUp();
// The backdrop painted under every menu and dialog box.
void PaintBackdrop();

}  // namespace ui
