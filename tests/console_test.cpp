/*
 * Checks the text console: wrapping, scrolling, windows, colours, line input and the key queue.
 * The output tests call free functions that all act on one shared screen, then read its cells and
 * cursor back. The input tests fill a ScriptBackend with keys and install it through a
 * BackendScope, so that ReadLn, KeyPressed and ReadKey take their keys from the script. Because
 * the console state is shared, the fixture resets it before each test.
 */
#include "platform/terminal/console.h"

#include <gtest/gtest.h>

#include "tests/support/scriptbackend.h"

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override { con::Reset(); }
    const con::Screen& Screen() { return con::GetScreen(); }
};

TEST_F(Console, WritesWrapAtTheRightEdgeAndScrollAtTheBottom) {
    con::GotoXY(79, 1);
    // Columns 79 and 80 take a and b, and c wraps to column 1 of row 2. The scroll further down
    // lifts that c to row 1.
    con::Write("abc");
    EXPECT_EQ(Screen().Text(1, 79, 80), "ab");
    EXPECT_EQ(Screen().At(1, 2).ch, 'c');
    con::GotoXY(1, 25);
    con::Write("last");
    con::GotoXY(80, 25);
    con::Write("Z");  // the bottom right cell: the screen scrolls up a row
    EXPECT_EQ(Screen().Text(24, 1, 4), "last");
    EXPECT_EQ(Screen().At(80, 24).ch, 'Z');
    EXPECT_EQ(Screen().At(1, 1).ch, 'c');
    EXPECT_EQ(con::WhereX(), 1);
    EXPECT_EQ(con::WhereY(), 25);
}

TEST_F(Console, ControlBytesAreGlyphsNeverCursorMoves) {
    con::GotoXY(10, 3);
    con::Write(std::string("\r\n\b\x1b\a", 5));
    EXPECT_EQ(con::WhereX(), 15);
    EXPECT_EQ(con::WhereY(), 3);
    EXPECT_EQ(Screen().At(10, 3).ch, '\r');
    EXPECT_EQ(Screen().At(13, 3).ch, 0x1b);
}

TEST_F(Console, WindowConfinesWritingClearingScrollingAndDeletion) {
    con::ClrScr();
    // Rows 1 to 25 get the letters B to Z, all different, so a row can still be recognised after
    // it has moved.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            con::MutableScreen().At(x, y).ch = static_cast<uint8_t>('A' + y % 26);
    con::Window(2, 7, 79, 23);
    con::GotoXY(1, 1);
    EXPECT_EQ(Screen().cursorX, 2);
    EXPECT_EQ(Screen().cursorY, 7);
    // The window is 79 - 2 + 1 = 78 columns wide, so column 79 does not exist in it.
    con::GotoXY(79, 1);  // outside the window: ignored
    EXPECT_EQ(Screen().cursorX, 2);
    con::DelLine();
    EXPECT_EQ(Screen().At(2, 7).ch, 'A' + 8 % 26);  // row 8 moved up
    EXPECT_EQ(Screen().At(1, 7).ch, 'A' + 7 % 26);  // outside the window: kept
    EXPECT_EQ(Screen().At(2, 23).ch, ' ');
    // Window row 17 is screen row 7 + 17 - 1 = 23.
    con::GotoXY(1, 17);
    con::WriteLn("x");  // at the window's bottom: the window scrolls
    EXPECT_EQ(Screen().At(2, 22).ch, 'x');
    EXPECT_EQ(Screen().At(2, 24).ch, 'A' + 24 % 26);
    con::ClrScr();
    EXPECT_EQ(Screen().At(2, 7).ch, ' ');
    EXPECT_EQ(Screen().At(80, 7).ch, 'A' + 7 % 26);
    con::Window(0, 1, 80, 25);  // invalid: ignored
    EXPECT_EQ(Screen().cursorX, 2);
}

TEST_F(Console, ColoursAndBlinking) {
    // 142 is 128 + 14: the 128 turns blinking on and 14 is the colour. A later colour below 128
    // turns blinking off again.
    con::TextColor(142);
    con::TextBackground(1);
    EXPECT_EQ(con::AttrFg(con::TextAttr()), 14);
    EXPECT_TRUE(con::AttrBlink(con::TextAttr()));
    EXPECT_EQ(con::AttrBg(con::TextAttr()), 1);
    con::TextColor(12);
    EXPECT_FALSE(con::AttrBlink(con::TextAttr()));
    con::Write("x");
    EXPECT_EQ(Screen().At(1, 1).attr, con::MakeAttr(12, 1));
}

TEST_F(Console, LineInputEditsLikeTheDosConsole) {
    struct Case {
        const char* name;
        std::string keys;
        std::size_t max;
        std::string line;
    } cases[] = {
        {"plain", "12\r", 126, "12"},
        {"backspace erases the last", "123\b\b4\r", 126, "14"},
        {"esc erases the line",
         "abc\x1b"
         "7\r",
         126, "7"},
        {"at most max characters", "abcdef\r", 4, "abcd"},
        {"backspace on an empty line", "\b\b9\r", 126, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so each case needs its own reset.
        con::Reset();
        con::ScriptBackend s;
        s.Type(c.keys);
        con::BackendScope scope(s);
        con::GotoXY(49, 8);
        EXPECT_EQ(con::ReadLn(c.max), c.line);
        // Reads two cells past the line: they must be blank, which proves that erased characters
        // also left the screen.
        EXPECT_EQ(con::GetScreen().Text(8, 49, 48 + static_cast<int>(c.line.size()) + 2),
                  c.line + "  ");
        EXPECT_EQ(con::WhereY(), 9);
        EXPECT_EQ(con::WhereX(), 1);
    }
}

TEST_F(Console, LineReadIgnoresTwoPartKeysAndTakesPcLetters) {
    con::ScriptBackend s;
    s.Type("5").Key(con::key::Up).Key(keys::kCtrlSpace).Key(keys::kMouseLeftButton).Type("\x81\r");
    con::BackendScope scope(s);
    EXPECT_EQ(con::ReadLn(126), "5\x81");
}

TEST_F(Console, KeyWaitingTestAndReadsShareOneQueue) {
    con::ScriptBackend s;
    // q turns up only at the second poll, so the first KeyPressed finds nothing.
    s.TypeAtPoll(2, "q").Type("r");
    con::BackendScope scope(s);
    EXPECT_FALSE(con::KeyPressed());
    EXPECT_TRUE(con::KeyPressed());
    EXPECT_TRUE(con::KeyPressed());  // still waiting: the test does not consume it
    EXPECT_EQ(con::ReadKey(), con::key::Char('q'));
    EXPECT_EQ(con::ReadKey(), con::key::Char('r'));
    EXPECT_THROW(con::ReadKey(), con::ScriptEnd);
}

}  // namespace
