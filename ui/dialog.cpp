/*
 * Readies the screen, grows a framed box on it and writes texts at places counted from the box's
 * corner. OpenDialog hands back a Dialog that holds just that corner.
 */
#include "ui/dialog.h"

#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace ui {

void PrepareScreen(Backdrop backdrop) {
    switch (backdrop) {
        case Backdrop::Full:
            con::ClrScr();
            PaintBackdrop();
            break;
        case Backdrop::BottomRowBlack:
            con::Window(1, 1, 80, 25);
            // Set before the clearing, which fills with it; the backdrop then stops at row 24, so
            // row 25 stays black.
            con::TextBackground(kScreenBack);
            con::ClrScr();
            PaintBackdrop(24);
            break;
        case Backdrop::Kept:
            break;
    }
}

void Dialog::MoveTo(int column, int row) const { con::GotoXY(X(column), Y(row)); }

void Dialog::Write(int column, int row, int colour, std::string_view text) const {
    MoveTo(column, row);
    con::TextColor(colour);
    con::Write(text);
}

void Dialog::Write(int column, int row, std::string_view text) const {
    MoveTo(column, row);
    con::Write(text);
}

void Dialog::Center(int row, int colour, std::string_view text) const {
    ui::Center(colour, Y(row), text);
}

Dialog OpenDialog(int x1, int y1, int x2, int y2, const DialogLook& look) {
    con::Window(1, 1, 80, 25);
    PrepareScreen(look.backdrop);
    GrowBox(x1, y1, x2, y2, look.frame, kScreenBack, static_cast<int>(look.line));
    // Set last, because Dialog::Write changes at most the foreground and relies on this
    // background.
    con::TextBackground(kScreenBack);
    return Dialog(x1, y1);
}

}  // namespace ui
