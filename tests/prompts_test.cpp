/*
 * Checks the centred text and the two menu questions by reading the screen they leave behind. Each
 * case resets the console first, since cursor and cells are shared state. The questions take their
 * keys from a script queued beforehand and put in force by a BackendScope; its Check steps run
 * while the question is still on screen.
 */
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

namespace {

// The start column is (80 - len) / 2 rounded down: 27 characters give 26.5, so 26.
TEST(Center, StartsAtHalfTheSpareColumnsRoundedLeft) {
    struct Case {
        int len, y, startX;
    } cases[] = {{27, 24, 26}, {28, 3, 26}, {0, 5, 40}, {78, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        con::Reset();
        ui::Center(10, c.y, std::string(static_cast<std::size_t>(c.len), 'w'));
        const con::Screen& s = con::GetScreen();
        // Empty text leaves no cell to look at, but the cursor must still move to the next row.
        if (c.len > 0) {
            EXPECT_EQ(s.At(c.startX, c.y).ch, 'w');
            EXPECT_EQ(s.At(c.startX, c.y).attr, con::MakeAttr(10, 0));
            // Text from column 1 has no left neighbour, so column 80 is looked at instead.
            EXPECT_EQ(s.At(c.startX - 1 < 1 ? 80 : c.startX - 1, c.y).ch, ' ');
        }
        EXPECT_EQ(s.cursorX, 1);
        EXPECT_EQ(s.cursorY, c.y + 1);
    }
    // 79 characters compute column 0: the move is ignored and the text goes at the cursor.
    con::Reset();
    con::GotoXY(5, 10);
    ui::Center(142, 3, std::string(79, 'L'));
    EXPECT_EQ(con::GetScreen().At(5, 10).ch, 'L');
    EXPECT_TRUE(con::AttrBlink(con::GetScreen().At(5, 10).attr));
    EXPECT_EQ(con::GetScreen().At(1, 3).ch, ' ');
}

TEST(YesNo, EscOnlyMovesToNoAndLettersDoNothing) {
    con::Reset();
    con::ScriptBackend s;
    s.Type("yY").Key(con::key::Esc).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.At(38, 23).ch, 16);  // the marker stands on "No"
        EXPECT_EQ(sc.Text(22, 39, 41), "Yes");
        EXPECT_EQ(sc.Text(19, 25, 54), "Are you sure you want to quit?");
        EXPECT_EQ(con::AttrBg(sc.At(20, 25).attr), 0);  // the shadow row
    });
    s.Key(con::key::Enter);
    con::BackendScope scope(s);
    EXPECT_FALSE(ui::AskYesNo(20, ui::MenuBox::Edged, "Are you sure you want to quit?", ""));
}

TEST(Up, SetsTwoUpFromTheChoice) {
    for (bool two : {false, true}) {
        con::Reset();
        con::ScriptBackend s;
        if (two) s.Key(con::key::Down);
        // Home takes back the earlier Down, so only End can account for the second choice.
        s.Key(con::key::Esc).Key(con::key::Home);  // Esc is not an answer here
        if (two) s.Key(con::key::End);
        s.Key(con::key::Enter);
        con::BackendScope scope(s);
        EXPECT_EQ(ui::AskForTwoUp(), two);
        EXPECT_EQ(con::GetScreen().At(1, 1).ch, 177);
    }
}

}  // namespace
