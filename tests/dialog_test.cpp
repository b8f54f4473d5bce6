#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "ui/colours.h"
#include "ui/painters.h"

namespace {

// A dialog's texts land at the box's own columns and rows wherever it stands, and each backdrop
// leaves what it says outside the box.
TEST(Dialog, WritesAtTheBoxsPlacesOverEachBackdrop) {
    struct Case {
        ui::Backdrop backdrop;
        uint8_t topCh, topAttr;        // cell (1, 1), outside the box
        uint8_t bottomCh, bottomAttr;  // cell (1, 25)
    } cases[] = {
        {ui::Backdrop::Full, 177, 0x1F, 177, 0x1F},
        {ui::Backdrop::BottomRowBlack, 177, 0x1F, ' ', 0x07},
        {ui::Backdrop::Kept, 'x', 0x4E, 'x', 0x4E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.backdrop));
        con::Reset();
        ui::FillScreen(1, 1, 80, 25, ui::pc::kYellow, ui::pc::kRed, 'x');
        con::Window(10, 10, 20, 20);  // the box's places are the screen's, whatever the window
        const ui::Dialog box =
            ui::OpenDialog(5, 7, 60, 11, {ui::kNoteFrame, c.backdrop, ui::FrameLine::Single});
        box.Write(3, 2, ui::kPrompt, "ab");
        const con::Screen& s = con::GetScreen();
        EXPECT_EQ(s.At(5, 7).ch, 218);
        EXPECT_EQ(s.At(5, 7).attr, con::MakeAttr(ui::kNoteFrame, 0));
        EXPECT_EQ(s.Text(8, 7, 8), "ab");
        EXPECT_EQ(s.At(7, 8).attr, con::MakeAttr(ui::kPrompt, 0));
        EXPECT_EQ(s.cursorX, 9);
        EXPECT_EQ(s.cursorY, 8);
        EXPECT_EQ(s.At(1, 1).ch, c.topCh);
        EXPECT_EQ(s.At(1, 1).attr, c.topAttr);
        EXPECT_EQ(s.At(1, 25).ch, c.bottomCh);
        EXPECT_EQ(s.At(1, 25).attr, c.bottomAttr);

        box.Write(9, 4, "cd");  // in the colour in force
        EXPECT_EQ(s.At(13, 10).attr, con::MakeAttr(ui::kPrompt, 0));
        box.Center(4, ui::kHint, "wxyz");  // centred across the screen
        EXPECT_EQ(s.Text(10, 38, 41), "wxyz");
        EXPECT_EQ(s.cursorY, 11);
    }
}

}  // namespace
