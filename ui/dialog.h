// The dialog box every screen is built from: the screen made ready under it, the box grown on
// it, and its texts written at places counted from the box's own corner.
#pragma once

#include <string_view>

namespace ui {

// What lies under a dialog's box.
enum class Backdrop {
    Full,            // the text window cleared, the backdrop over the whole screen
    BottomRowBlack,  // the batch screens': the whole screen the text window, cleared to black,
                     // and the backdrop over rows 1 to 24
    Kept,            // the screen as it stands: the box grows over it
};

// The lines of a dialog's frame (the painters' box styles 1 and 2).
enum class FrameLine { Single = 1, Double = 2 };

// How a dialog's box looks: the frame's colour (the box is black inside), what lies under it
// and the frame's lines.
struct DialogLook {
    int frame;
    Backdrop backdrop = Backdrop::Full;
    FrameLine line = FrameLine::Double;
};

// Makes the screen ready as backdrop says, with no box on it.
void PrepareScreen(Backdrop backdrop);

// An open dialog box. Its columns and rows count from 1 at the frame's top left corner, so that
// a text keeps its place in the box wherever the box stands.
class Dialog {
public:
    Dialog(int x1, int y1) : x1_(x1), y1_(y1) {}

    // The screen column and row of the box's column and row.
    int X(int column) const { return x1_ + column - 1; }
    int Y(int row) const { return y1_ + row - 1; }

    // Puts the cursor at column, row of the box.
    void MoveTo(int column, int row) const;
    // Writes text from column, row of the box in colour, or in the colour in force; the cursor
    // stays after the text.
    void Write(int column, int row, int colour, std::string_view text) const;
    void Write(int column, int row, std::string_view text) const;
    // Writes text on row of the box centred across the screen (as ui::Center does) in colour;
    // the cursor goes to the start of the next row.
    void Center(int row, int colour, std::string_view text) const;

private:
    int x1_, y1_;
};

// Makes the whole screen the text window and ready as look says, grows the framed box from
// column x1, row y1 to column x2, row y2 on it, and sets the text background to the box's
// black; returns the box to write into.
Dialog OpenDialog(int x1, int y1, int x2, int y2, const DialogLook& look);

}  // namespace ui
