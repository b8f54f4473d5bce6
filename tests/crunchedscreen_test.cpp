/*
 * Checks the decoder for crunched screens, a byte stream in which low values are colour, line
 * break and run codes and the rest are characters. Each test fills the console with a sentinel
 * cell, lets DrawCrunched draw over it, and compares cells, cursor and colours, so stray writes
 * show up as well as missing ones. A table covers the single codes, further tests cover the size
 * limit and stopping on a key press, and the last one walks through the built-in title screen both
 * as bytes and as a drawn picture.
 */
#include "ui/crunchedscreen.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

namespace {

// Cells the decoder never writes by itself: a changed cell shows that something was drawn there.
constexpr con::Cell kUntouched{'~', con::MakeAttr(13, 5)};

class UncrunchTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }

    // A fresh console whose cells all show kUntouched.
    static void Clear() {
        // The reset has to come first, since it blanks the cells and would wipe out the sentinels.
        con::Reset();
        for (auto& c : con::MutableScreen().cells) c = kUntouched;
    }

    // Counts changed cells, not writes: a cell drawn twice counts once.
    static int Written() {
        int n = 0;
        for (const auto& c : con::GetScreen().cells) n += c != kUntouched;
        return n;
    }

    // Members are built in declaration order and destroyed in reverse, so the script must stay
    // above the scope that refers to it.
    con::ScriptBackend script;
    con::BackendScope scope{script};
};

using Bytes = std::vector<uint8_t>;

struct Expect {
    int x, y;
    uint8_t ch;
    uint8_t attr;
};

// One call of DrawCrunched and the state it must leave. The cells list names only samples; the
// written total catches anything drawn elsewhere.
struct Case {
    const char* name;
    int posx, posy;
    Bytes data;
    int size;     // -1: the whole data
    int startFg;  // the foreground before the call
    std::vector<Expect> cells;
    int written;  // cells changed in all
    int cursorX, cursorY;
    int endBg = 0;  // the background left set (the call starts with black)
};

const uint8_t kPlain = con::MakeAttr(7, 0);
const uint8_t kBlinkRed = con::MakeAttr(12, 0, true);

// Run counts are stored less one: count 254 writes 255 cells, which from (1, 1) is three rows of
// 80 plus 15, ending at (15, 4) with the cursor on column 16. In the two cases of a run cut off by
// the end, the size stops one byte short of the data, so a decoder reading too far would draw
// something.
const Case kCases[] = {
    {"run of spaces with count 0 writes one space",
     2,
     2,
     {25, 0, 'X'},
     -1,
     7,
     {{2, 2, ' ', kPlain}, {3, 2, 'X', kPlain}},
     2,
     4,
     2},
    {"run with count 254 writes 255 cells, wrapping at column 80",
     1,
     1,
     {26, 254, '*'},
     -1,
     7,
     {{1, 1, '*', kPlain}, {80, 3, '*', kPlain}, {15, 4, '*', kPlain}},
     255,
     16,
     4},
    {"code 27 after 12 blinks light red",
     5,
     5,
     {12, 27, 'A'},
     -1,
     7,
     {{5, 5, 'A', kBlinkRed}},
     1,
     6,
     5},
    {"a background code keeps the blinking",
     5,
     5,
     {12, 27, 19, 'B'},
     -1,
     7,
     {{5, 5, 'B', con::MakeAttr(12, 3, true)}},
     1,
     6,
     5,
     3},
    {"a foreground code ends the blinking",
     5,
     5,
     {12, 27, 'A', 14, 'C'},
     -1,
     7,
     {{5, 5, 'A', kBlinkRed}, {6, 5, 'C', con::MakeAttr(14, 0)}},
     2,
     7,
     5},
    {"code 27 before any foreground blinks the colour in use",
     5,
     5,
     {27, 'A'},
     -1,
     14,
     {{5, 5, 'A', con::MakeAttr(14, 0, true)}},
     1,
     6,
     5},
    {"column 80 wraps to column 1, a line break returns to the origin column",
     75,
     3,
     {'A', 'B', 'C', 'D', 'E', 'F', 'G', 24, 'L'},
     -1,
     7,
     {{75, 3, 'A', kPlain}, {80, 3, 'F', kPlain}, {1, 4, 'G', kPlain}, {75, 5, 'L', kPlain}},
     8,
     76,
     5},
    {"a line break on row 25 leaves the cursor",
     5,
     25,
     {'A', 24, 'B'},
     -1,
     7,
     {{5, 25, 'A', kPlain}, {6, 25, 'B', kPlain}},
     2,
     7,
     25},
    {"size 0 only sets black and the position", 10, 12, {'A'}, 0, 7, {}, 0, 10, 12},
    {"bytes 28 to 31 are skipped",
     3,
     3,
     {28, 29, 30, 31, 'A'},
     -1,
     7,
     {{3, 3, 'A', kPlain}},
     1,
     4,
     3},
    {"run count 255 writes 256 cells",
     1,
     1,
     {26, 255, 'x'},
     -1,
     7,
     {{16, 4, 'x', kPlain}},
     256,
     17,
     4},
    {"a run of a control character writes its glyph",
     3,
     3,
     {26, 2, 7, 24, 26, 1, 13},
     -1,
     7,
     {{3, 3, 7, kPlain}, {5, 3, 7, kPlain}, {3, 4, 13, kPlain}, {4, 4, 13, kPlain}},
     5,
     5,
     4},
    {"a run of spaces cut off by the end is dropped",
     3,
     3,
     {'A', 25, 5},
     2,
     7,
     {{3, 3, 'A', kPlain}},
     1,
     4,
     3},
    {"a character run cut off by the end is dropped",
     3,
     3,
     {'A', 26, 5, 'Z'},
     3,
     7,
     {{3, 3, 'A', kPlain}},
     1,
     4,
     3},
};

TEST_F(UncrunchTest, DecodesEachCodeByTheTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Clear();
        con::TextColor(c.startFg);
        // A background other than black, so that the expected black cells prove the call sets it
        // itself.
        con::TextBackground(6);
        const int size = c.size < 0 ? static_cast<int>(c.data.size()) : c.size;
        ui::DrawCrunched(c.posx, c.posy, c.data.data(), size);
        const con::Screen& s = con::GetScreen();
        for (const Expect& e : c.cells) {
            EXPECT_EQ(s.At(e.x, e.y).ch, e.ch) << "at " << e.x << "," << e.y;
            EXPECT_EQ(s.At(e.x, e.y).attr, e.attr) << "at " << e.x << "," << e.y;
        }
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(s.cursorX, c.cursorX);
        EXPECT_EQ(s.cursorY, c.cursorY);
        EXPECT_EQ(con::AttrBg(con::TextAttr()), c.endBg);
    }
}

TEST_F(UncrunchTest, ReadsNoMoreThanTheLargestScreen) {
    Bytes data(ui::kCrunchMax + 1, 'a');
    // The one byte beyond the limit differs from the others, and it must not be drawn.
    data.back() = 'Z';
    ui::DrawCrunched(1, 1, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(Written(), ui::kCrunchMax);
    // The cell after the last permitted one: counting cells from 0, cell n lies at column n % 80 +
    // 1 and row n / 80 + 1, so cell 80 would be (1, 2).
    EXPECT_EQ(con::GetScreen().At(ui::kCrunchMax % 80 + 1, ui::kCrunchMax / 80 + 1), kUntouched);
}

TEST_F(UncrunchTest, AbortableWithAKeyWaitingWritesOnlyTheMark) {
    // The key is there at the first poll, before anything of the title is drawn.
    script.TypeAtPoll(1, "x");
    ui::DrawCrunched(4, 6, ui::kTitleScreen, ui::kTitleScreenSize, true);
    const con::Screen& s = con::GetScreen();
    EXPECT_EQ(s.Text(6, 4, 5), "^C");
    EXPECT_EQ(s.At(4, 6).attr, con::MakeAttr(4, 0));
    EXPECT_EQ(s.At(5, 6).attr, con::MakeAttr(4, 0));
    EXPECT_EQ(Written(), 2);
    // The decoder only tests for the key; it stays queued for the caller to read.
    ASSERT_TRUE(con::KeyPressed());
    EXPECT_EQ(con::ReadKey(), con::key::Char('x'));
}

TEST_F(UncrunchTest, AbortableStopsAtTheCursorWhenAKeyArrives) {
    // A and B are drawn after the first two polls, and the third finds the key, so the mark takes
    // the places of C and D.
    script.TypeAtPoll(3, "x");
    const Bytes data{'A', 'B', 'C', 'D'};
    ui::DrawCrunched(1, 1, data.data(), 4, true);
    EXPECT_EQ(con::GetScreen().Text(1, 1, 4), "AB^C");
    EXPECT_EQ(Written(), 4);
    EXPECT_EQ(con::ReadKey(), con::key::Char('x'));
}

TEST_F(UncrunchTest, NotAbortableDrawsWholeAndLeavesTheKeyWaiting) {
    // Goes straight into the queue, so the key is waiting without any poll of the script.
    con::Keys().push_back(con::key::Char('x'));
    ui::DrawCrunched(2, 2, ui::kTitleScreen, ui::kTitleScreenSize);
    EXPECT_EQ(con::GetScreen().cursorY, 25);
    EXPECT_EQ(con::GetScreen().Text(3, 2, 79).find('~'), std::string::npos);
    EXPECT_EQ(con::ReadKey(), con::key::Char('x'));
}

// What start-up relies on: the title keeps to its frame and ends black on dark grey at (2, 25).
TEST_F(UncrunchTest, TitleScreenKeepsItsPromises) {
    ASSERT_LT(ui::kTitleScreenSize, ui::kCrunchMax);
    ASSERT_GE(ui::kTitleScreenSize, 2);
    EXPECT_EQ(ui::kTitleScreen[0], 16);  // black, then a line break: row 2 stays untouched
    EXPECT_EQ(ui::kTitleScreen[1], 24);

    int breaks = 0;
    // Steps from code to code rather than byte by byte, because a run's count or character may
    // have the value of a code. In 26, 24, 'x' the 24 is a count, not a line break.
    for (int a = 0; a < ui::kTitleScreenSize;) {
        const uint8_t b = ui::kTitleScreen[a];
        EXPECT_FALSE(b >= 27 && b <= 31) << "code " << int(b) << " at byte " << a;
        if (b == 24) ++breaks;
        if (b == 25 || b == 26) {
            // Must be an ASSERT: the next check reads the count byte, which has to lie within the
            // data.
            ASSERT_LT(a + (b == 25 ? 1 : 2), ui::kTitleScreenSize) << "run cut off at byte " << a;
            EXPECT_LE(ui::kTitleScreen[a + 1] + 1, 74) << "run at byte " << a;
        }
        a += b == 25 ? 2 : b == 26 ? 3 : 1;
    }
    // 23 breaks lead from the starting row 2 to row 25.
    EXPECT_EQ(breaks, 23);

    ui::DrawCrunched(2, 2, ui::kTitleScreen, ui::kTitleScreenSize);
    const con::Screen& s = con::GetScreen();
    EXPECT_EQ(s.cursorX, 2);
    EXPECT_EQ(s.cursorY, 25);
    EXPECT_EQ(con::TextAttr(), con::MakeAttr(8, 0));

    std::set<int> fgs, bgs, high;
    for (int y = 1; y <= con::kRows; ++y) {
        for (int x = 1; x <= con::kCols; ++x) {
            const con::Cell& c = s.At(x, y);
            // The frame is 78 columns by 21 rows; row 2 and the last two rows must stay untouched
            // although the cursor passes through them.
            const bool inside = x >= 2 && x <= 79 && y >= 3 && y <= 23;
            if (!inside) {
                EXPECT_EQ(c, kUntouched) << "drawn outside at " << x << "," << y;
                continue;
            }
            ASSERT_NE(c, kUntouched) << "left empty at " << x << "," << y;
            EXPECT_FALSE(con::AttrBlink(c.attr)) << "blinking at " << x << "," << y;
            bgs.insert(con::AttrBg(c.attr));
            // A space shows no foreground, so its colour is left out of the set.
            if (c.ch != ' ') fgs.insert(con::AttrFg(c.attr));
            if (c.ch > 127) high.insert(c.ch);
        }
    }
    // Comparing whole sets fails on a colour or glyph that is new as well as on one that has gone.
    EXPECT_EQ(fgs, (std::set<int>{1, 8, 11, 12, 15}));
    EXPECT_EQ(bgs, (std::set<int>{0, 7}));
    EXPECT_EQ(high, (std::set<int>{179, 191, 192, 196, 217, 218, 219, 220, 221, 222, 223}));
}

}  // namespace
