// Small dialog operations shared by every screen.
#pragma once

#include <string>
#include <string_view>

#include "ui/menu.h"

namespace ui {

// Writes the words centred on row y in colour color on the current background, then ends the
// line.
void Center(int color, int y, std::string_view words);
// Writes the text at the cursor, ends the line and waits for any key.
void WriteAndWait(std::string_view text);
// A Yes/No menu with its top row at top (0: centred) in a box of that kind; true for Yes.
bool AskYesNo(int top, MenuBox box, std::string_view heading1, std::string_view heading2);
// The 1-up or 2-up question, 2-up highlighted first when twoUpFirst; true for 2-up.
bool AskForTwoUp(bool twoUpFirst = false);
// The backdrop painted under every menu and dialog box, on rows 1 to lastRow (the batch
// screens keep their bottom row black).
void PaintBackdrop(int lastRow = 25);

}  // namespace ui
