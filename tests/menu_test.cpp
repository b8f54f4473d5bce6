/*
 * Checks how menus are laid out, painted and answered, along with the box, backdrop and key
 * helpers. The layout tests build a request with menu(), pass it to LayOutMenu and compare
 * coordinates, without touching the screen. The run tests queue keys and screen checks on a
 * ScriptBackend, put it in place with a BackendScope and then call ShowMenu, which takes its input
 * from that queue. The screen is shared state in con, so con::Reset comes before each run, and the
 * tests that draw in a loop repeat it on every pass. Positions count from 1, on a screen of 80
 * columns by 25 rows.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "tests/support/scriptbackend.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace {

using Prefix = ui::MenuPrefix;

// With x or y left at 0 the layout centres the box in that direction; another value asks for a
// column or row, which the layout may still change to keep the box on the screen.
ui::MenuRequest menu(std::vector<std::string> items, std::string h1, std::string h2, int margins,
                     Prefix prefix = Prefix::None, int x = 0, int y = 0, bool esc = false,
                     int perLine = 1) {
    ui::MenuRequest m;
    m.heading1 = std::move(h1);
    m.heading2 = std::move(h2);
    m.topics = std::move(items);
    m.picksPerLine = perLine;
    m.prefix = prefix;
    m.left = x;
    m.top = y;
    m.box = ui::MenuBox::Edged;
    // As the drawing test below shows, the highlighted item is 15 on 4, the other items are 7 on
    // 1, and 11 colours the edge and the marker. The heading takes 15 on 1, so the values are
    // combined in more than one way.
    m.colours = {15, 4, 7, 1, 11};
    m.margins = margins;
    m.allowEsc = esc;
    return m;
}

const std::vector<std::string> kMain = {"- Print and/or Save Label(s)",
                                        "- Edit Labels that are Saved on Disk",
                                        "- Print Labels that are Saved on Disk",
                                        "- Batch Print a List of Labels",
                                        "- Change Printer Port",
                                        "- Test Label Alignment",
                                        "- Read or Print Documentation",
                                        "- Quit from Vantorel and Exit to DOS"};

// The folder part is 30 characters, so the sum is 10 + 30 + 30 = 70. The geometry case that uses
// it expects 70 + 2 = 72 columns, from 4 to 75.
const std::string kExists =
    "The file, " + std::string(30, 'D') + "/SMITHSON.LBL, already exists.";  // 70 characters

// The expected numbers are screen positions, both ends included, so a box is x2 - x1 + 1 columns
// wide. itemX is where the item's text starts; its marker stands one column to the left.
struct Geometry {
    const char* name;
    ui::MenuRequest m;
    int x1, x2, y1, y2, ruleY, firstItemY, itemX;
};

// A centred box is two margins, one more column on each side, the marker column and the widest
// item with its prefix: the quit question gives 2 * (20 + 1) + 1 + 3 = 46 columns, 17 to 62.
// Downwards come the top edge, the headings, the rule, a blank row, the items and a bottom row: 9,
// 10, 11, 12, 13 to 14 and 15 in the first case.
TEST(MenuLayout, GeometryOfTheProgramsMenus) {
    // The quit question asks for row 20 but needs 7 rows, which would end at 26. It is moved up to
    // 18 to 24, which leaves row 25 for the shadow.
    const Geometry cases[] = {
        {"1-up/2-up",
         menu({"1-Up Labels", "2-Up Labels"}, "Do you have 1-up or 2-up labels?", "", 10), 23, 56,
         9, 15, 11, 13, 35},
        {"quit question at row 20 moves up",
         menu({"Yes", "No"}, "Are you sure you want to quit?", "", 20, Prefix::None, 0, 20), 17, 62,
         18, 24, 20, 22, 39},
        {"main menu", menu(kMain, "Vantorel v2.5", "Main Menu", 5, Prefix::Numbers, 0, 6, true), 14,
         65, 6, 19, 9, 11, 21},
        {"documentation menu",
         menu({"- Print the documentation out", "- Read the documentation on the screen",
               "- Quit to the Main Menu"},
              "What would you like to do?", "", 10, Prefix::Numbers),
         9, 71, 9, 16, 11, 13, 21},
        {"port menu at column 3",
         menu({"- LPT1 - Use if printer is connected to parallel port 1 - Most Common",
               "- LPT2 - Use if printer is connected to parallel port 2"},
              "Please select the port to which your printer is connected.", "Possible Ports:", 1,
              Prefix::Numbers, 3),
         3, 78, 9, 16, 12, 14, 6},
        {"box past the right edge is pulled back",
         menu({"abcdefghij"}, "", "", 2, Prefix::None, 70, 0), 65, 80, 11, 14, 11, 13, 69},
        {"no heading: the rule is the top row", menu({"a", "b", "c"}, "", "", 1), 37, 42, 10, 15,
         10, 12, 40},
        // The "already exists" question with the longest name the save dialog forms: the box
        // grows to the heading with a blank column either side, the items stay centred.
        {"long heading widens the box",
         menu({"Overwrite it", "Rename it"}, kExists, "What would you like to do?", 13,
              Prefix::None, 0, 13),
         4, 75, 13, 20, 16, 18, 34},
        {"long second heading, box at a column",
         menu({"a"}, "h", std::string(50, 'h'), 1, Prefix::None, 60), 30, 80, 9, 15, 12, 14, 56},
        {"heading past the screen: widest box", menu({"a"}, std::string(100, 'h'), "", 1), 1, 79,
         10, 15, 12, 14, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::MenuLayout lay = ui::LayOutMenu(c.m);
        EXPECT_EQ(lay.x1, c.x1);
        EXPECT_EQ(lay.x2, c.x2);
        EXPECT_EQ(lay.y1, c.y1);
        EXPECT_EQ(lay.y2, c.y2);
        EXPECT_EQ(lay.ruleY, c.ruleY);
        // ItemX and ItemY count items from 1, unlike the items vector, which is indexed from 0.
        EXPECT_EQ(lay.ItemY(1), c.firstItemY);
        EXPECT_EQ(lay.ItemX(1), c.itemX);
        // Every heading lies inside the box.
        for (auto [text, x] :
             {std::pair{&lay.heading1, lay.heading1X}, std::pair{&lay.heading2, lay.heading2X}}) {
            // An empty heading covers no columns, so there is no position to hold to the box.
            if (text->empty()) continue;
            EXPECT_GE(x, lay.x1);
            // The last column of the text is its start plus its length minus one; it may fall on
            // x2 itself, as it does when a heading is exactly as wide as the box.
            EXPECT_LE(x + static_cast<int>(text->size()) - 1, lay.x2);
        }
    }
}

// The prefix asked for gives way when there are too many topics for it: ten numbered topics get
// function keys, eleven get letters, and 27 get no prefix since the alphabet ends at 26. A menu
// that asks for no prefix keeps none.
TEST(MenuLayout, PrefixRuleAndItemWidth) {
    struct Case {
        int items;
        Prefix prefix, expectPrefix;
        const char* first;
        const char* last;
    } cases[] = {
        {8, Prefix::Numbers, Prefix::Numbers, "1 x1", "8 x8"},
        {9, Prefix::FunctionKeys, Prefix::FunctionKeys, "F1 x1", "F9 x9"},
        {10, Prefix::Numbers, Prefix::FunctionKeys, "F1 x1", "F10 x10"},
        {11, Prefix::Numbers, Prefix::Letters, "A x1", "K x11"},
        {11, Prefix::FunctionKeys, Prefix::Letters, "A x1", "K x11"},
        {26, Prefix::Numbers, Prefix::Letters, "A x1", "Z x26"},
        {27, Prefix::Letters, Prefix::None, "x1", "x27"},
        {3, Prefix::Letters, Prefix::Letters, "A x1", "C x3"},
        {3, Prefix::None, Prefix::None, "x1", "x3"},
    };
    for (const auto& c : cases) {
        // The count and the prefix go into one number, because several cases share the same count.
        SCOPED_TRACE(c.items * 10 + static_cast<int>(c.prefix));
        std::vector<std::string> items;
        for (int i = 1; i <= c.items; ++i) items.push_back("x" + std::to_string(i));
        // Two a row, so that the longest menus fit the screen whole.
        ui::MenuLayout lay =
            ui::LayOutMenu(menu(items, "h", "", 1, c.prefix, 0, 0, false, c.items > 18 ? 2 : 1));
        EXPECT_EQ(lay.prefix, c.expectPrefix);
        ASSERT_EQ(lay.count, c.items);
        // Items are padded to a common width, so the padding has to go before comparing. For a
        // text of spaces alone find_last_not_of gives npos, npos + 1 wraps to 0, and the result is
        // empty.
        const auto trimmed = [](const std::string& t) {
            return t.substr(0, t.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(trimmed(lay.items.front()), c.first);
        EXPECT_EQ(trimmed(lay.items.back()), c.last);
        for (const auto& it : lay.items)
            EXPECT_EQ(it.size(), lay.items[0].size());  // one bar width
    }
    // The longest topic has 37 characters and its prefix adds 2, which makes every item 39 wide.
    // The first is 28 + 2 = 30 characters long and so gets 9 spaces.
    ui::MenuLayout main =
        ui::LayOutMenu(menu(kMain, "Vantorel v2.5", "Main Menu", 5, Prefix::Numbers));
    EXPECT_EQ(main.items[0], "1 - Print and/or Save Label(s)" + std::string(9, ' '));
}

TEST(MenuLayout, HeadingsCentreOrStartAtTheLeftEdge) {
    ui::MenuLayout lay = ui::LayOutMenu(
        menu({"1-Up Labels", "2-Up Labels"}, "Do you have 1-up or 2-up labels?", "", 10));
    // The box starts at column 23 and is 34 wide, so the 32 characters of the heading leave one
    // column on each side.
    EXPECT_EQ(lay.heading1X, 24);
    // The item alone needs 2 * (1 + 1) + 1 + 1 = 6 columns. A heading of 6 still fits that, so the
    // box does not grow and the heading has no blank column beside it.
    lay = ui::LayOutMenu(menu({"a"}, std::string(6, 'h'), "tiny", 1));  // as wide as the box
    EXPECT_EQ(lay.x2 - lay.x1 + 1, 6);
    EXPECT_EQ(lay.heading1X, lay.x1);
    EXPECT_EQ(lay.heading2X, lay.x1 + 1);
    // Growing adds a blank column on each side: 40 + 2 = 42. The second heading is centred in the
    // new width, (42 - 4) / 2 = 19 columns from the edge.
    lay = ui::LayOutMenu(menu({"a"}, std::string(40, 'h'), "tiny", 1));  // wider: the box grows
    EXPECT_EQ(lay.x2 - lay.x1 + 1, 42);
    EXPECT_EQ(lay.heading1X, lay.x1 + 1);
    EXPECT_EQ(lay.heading2X, lay.x1 + 19);
    // The heading is 80 characters, while the widest box has 79 columns. The last character is
    // dropped and the text starts at column 1; the distinct ending shows that the cut is at the
    // right.
    lay =
        ui::LayOutMenu(menu({"a"}, std::string(78, 'a') + "bc", "", 1));  // beyond the screen: cut
    EXPECT_EQ(lay.heading1, std::string(78, 'a') + "b");
    EXPECT_EQ(lay.heading1X, 1);
}

// One topic a row would need 30 rows and 6 more for the edge, two headings, rule, blank and bottom
// row. Topics are dropped until the box ends by row 24, and count must agree with the items that
// are kept.
TEST(MenuLayout, OversizedMenusAreCutToTheScreen) {
    std::vector<std::string> tall(30, "item");
    ui::MenuLayout lay = ui::LayOutMenu(menu(tall, "h", "h", 1));
    EXPECT_GE(lay.y1, 1);
    EXPECT_LE(lay.y2, 24);
    EXPECT_EQ(static_cast<int>(lay.items.size()), lay.count);
    // Uncut, this item would ask for 2 * 31 + 1 + 200 = 263 columns.
    lay = ui::LayOutMenu(menu({std::string(200, 'w')}, "", "", 30));
    EXPECT_GE(lay.x1, 1);
    EXPECT_LE(lay.x2, 80);
    // Past 30 topics the rest are left out, even where the screen has room for them.
    lay = ui::LayOutMenu(
        menu(std::vector<std::string>(31, "i"), "", "", 0, Prefix::None, 0, 0, false, 3));
    EXPECT_EQ(lay.count, 30);
    // Three a row makes 30 / 3 = 10 rows; a 31st topic would have opened an eleventh.
    EXPECT_EQ(lay.itemRows, 10);
}

// The script member serves the tests that show menus under one backend. The tests that run many
// cases make a fresh backend for each, so no keys are carried over to the next case.
class MenuRun : public ::testing::Test {
protected:
    void SetUp() override { con::Reset(); }
    con::ScriptBackend script;
};

TEST_F(MenuRun, DrawsTheBoxShadowAndHighlight) {
    con::BackendScope scope(script);
    ui::PaintBackdrop();
    // The cursor and text colour get values that the menu would not set by chance, so the checks
    // below can tell that the cursor stays put while the menu is up and that both are as before
    // afterwards.
    con::GotoXY(5, 5);
    con::TextColor(12);
    const uint8_t attrBefore = con::TextAttr();
    // Checks and keys are queued before ShowMenu is called and run in their order. This one
    // therefore sees the first painting, with item 1 highlighted, before Down is handed over.
    script.Check([&](const con::Screen& s) {
        EXPECT_EQ(s.At(23, 9).ch, 223);
        EXPECT_EQ(s.At(23, 9).attr, con::MakeAttr(11, 1));
        EXPECT_EQ(s.Text(10, 24, 55), "Do you have 1-up or 2-up labels?");
        EXPECT_EQ(s.At(24, 10).attr, con::MakeAttr(15, 1));
        EXPECT_EQ(s.At(23, 11).ch, 196);
        // The marker stands in the column before the text, in the highlight's background but the
        // edge's colour. On an item that is not highlighted that column is blank.
        EXPECT_EQ(s.At(34, 13).ch, 16);
        EXPECT_EQ(s.At(34, 13).attr, con::MakeAttr(11, 4));
        EXPECT_EQ(s.Text(13, 35, 45), "1-Up Labels");
        EXPECT_EQ(s.At(35, 13).attr, con::MakeAttr(15, 4));
        EXPECT_EQ(s.At(35, 14).attr, con::MakeAttr(7, 1));
        EXPECT_EQ(s.At(34, 14).ch, ' ');
        // The shadow falls one column to the left and one row below the box. It starts a row below
        // the top edge, so column 22 still shows the backdrop's background at row 9.
        for (int y = 10; y <= 16; ++y) EXPECT_EQ(con::AttrBg(s.At(22, y).attr), 0) << y;
        EXPECT_EQ(con::AttrBg(s.At(22, 9).attr), 1);
        for (int x = 23; x <= 54; ++x) EXPECT_EQ(con::AttrBg(s.At(x, 16).attr), 0) << x;
        EXPECT_EQ(s.At(55, 16).ch, 177);
        EXPECT_EQ(s.cursorX, 5);
        EXPECT_EQ(s.cursorY, 5);
    });
    // Moving the highlight must also wipe the old marker, not only draw the new one.
    script.Key(con::key::Down).Check([](const con::Screen& s) {
        EXPECT_EQ(s.At(34, 13).ch, ' ');
        EXPECT_EQ(s.At(34, 14).ch, 16);
    });
    script.Key(con::key::Enter);
    const ui::MenuAnswer a = ui::ShowMenu(
        menu({"1-Up Labels", "2-Up Labels"}, "Do you have 1-up or 2-up labels?", "", 10));
    EXPECT_EQ(a.choice, 2);
    EXPECT_FALSE(a.escaped);
    EXPECT_EQ(con::TextAttr(), attrBefore);
    EXPECT_EQ(con::WhereX(), 5);
}

// A plain box has no top edge: the heading takes the top row and everything below moves up.
TEST_F(MenuRun, PlainBoxStartsWithTheHeadings) {
    con::BackendScope scope(script);
    ui::PaintBackdrop();
    ui::MenuRequest m =
        menu({"1-Up Labels", "2-Up Labels"}, "Do you have 1-up or 2-up labels?", "", 10);
    m.box = ui::MenuBox::Plain;
    const ui::MenuLayout lay = ui::LayOutMenu(m);
    EXPECT_EQ(lay.y1, 10);
    EXPECT_EQ(lay.ruleY, 11);
    EXPECT_EQ(lay.ItemY(1), 13);
    EXPECT_EQ(lay.y2, 15);
    script.Key(con::key::Enter);
    ui::ShowMenu(m);
    const con::Screen& s = con::GetScreen();
    EXPECT_EQ(s.Text(10, 24, 55), "Do you have 1-up or 2-up labels?");
    // The heading's row reaches the box's left column as a blank, where an edged box has its
    // corner one row higher.
    EXPECT_EQ(s.At(23, 10).ch, ' ');
    EXPECT_EQ(s.At(23, 11).ch, 196);
    EXPECT_EQ(s.Text(13, 35, 45), "1-Up Labels");
    EXPECT_EQ(s.At(34, 13).ch, 16);
}

TEST_F(MenuRun, LongHeadingsPaintNothingOutsideTheBox) {
    for (const std::string& heading : {kExists, std::string(100, 'h')}) {
        SCOPED_TRACE(heading.size());
        // SetUp runs once for the whole test, so each heading needs its own reset; otherwise the
        // first menu's remains would count as painting outside the second box.
        con::Reset();
        con::ScriptBackend s;
        con::BackendScope scope(s);
        ui::PaintBackdrop();
        const ui::MenuRequest m = menu({"Overwrite it", "Rename it"}, heading,
                                       "What would you like to do?", 13, Prefix::None, 0, 13);
        const ui::MenuLayout lay = ui::LayOutMenu(m);
        s.Key(con::key::Enter);
        ui::ShowMenu(m);
        const con::Screen& sc = con::GetScreen();
        // The layout may have cut the heading, as it does the one of 100 characters, so the text
        // on the screen is compared with only as much of the original as was kept. It stands at y1
        // + 1 because the top edge takes y1.
        EXPECT_EQ(sc.Text(lay.y1 + 1, lay.heading1X,
                          lay.heading1X + static_cast<int>(lay.heading1.size()) - 1),
                  heading.substr(0, lay.heading1.size()));
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                // The shadow adds a column on the left and a row below, but nothing on the right.
                // For the widest box x1 - 1 is 0, which is off the screen and does no harm to the
                // test.
                const bool boxOrShadow =
                    x >= lay.x1 - 1 && x <= lay.x2 && y >= lay.y1 && y <= lay.y2 + 1;
                if (!boxOrShadow) {
                    EXPECT_EQ(sc.At(x, y).ch, 177) << x << "," << y;
                }
            }
    }
}

TEST_F(MenuRun, KeyLoop) {
    using namespace con::key;
    // Each case starts on item 1 of the eight in the main menu. Down, Down, Left goes 1, 2, 3, 2,
    // and Enter then gives 2. A code of 1 means that the menu was left with Esc, where the choice
    // is still the highlighted item.
    struct Case {
        const char* name;
        std::vector<con::key::Stroke> keys;
        Prefix prefix;
        bool allowEsc;
        int choice, code;
    } cases[] = {
        {"down wraps to the first", {End, Down, Enter}, Prefix::Numbers, true, 1, 0},
        {"up wraps to the last", {Up, Enter}, Prefix::Numbers, true, 8, 0},
        {"space and right go on", {' ', Right, Enter}, Prefix::Numbers, true, 3, 0},
        {"home and end", {End, Home, Enter}, Prefix::Numbers, true, 1, 0},
        {"left goes back", {Down, Down, Left, Enter}, Prefix::Numbers, true, 2, 0},
        {"esc allowed returns the highlighted item",
         {Down, Down, Esc},
         Prefix::Numbers,
         true,
         3,
         1},
        {"esc not allowed jumps to the last item", {Esc, Enter}, Prefix::Numbers, false, 8, 0},
        {"digit chooses at once", {'8'}, Prefix::Numbers, true, 8, 0},
        {"nine and zero do nothing", {'9', '0', Enter}, Prefix::Numbers, true, 1, 0},
        {"digits need a number prefix", {'4', Enter}, Prefix::None, true, 1, 0},
        {"letter with letter prefix, either case", {'c'}, Prefix::Letters, true, 3, 0},
        {"function key with function-key prefix", {keys::kF5}, Prefix::FunctionKeys, true, 5, 0},
        {"digit with function-key prefix", {'2'}, Prefix::FunctionKeys, true, 2, 0},
        {"other keys are ignored", {'x', Tab, F10, Enter}, Prefix::Numbers, true, 1, 0},
        {"mouse down and up move without wrap",
         {keys::kMouseDown, keys::kMouseDown, keys::kMouseUp, Enter},
         Prefix::Numbers,
         true,
         2,
         0},
        {"mouse up on the first item stays", {keys::kMouseUp, Enter}, Prefix::Numbers, true, 1, 0},
        {"right button is Esc, left button Enter",
         {keys::kMouseDown, keys::kMouseLeftButton},
         Prefix::Numbers,
         true,
         2,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con::Reset();
        con::ScriptBackend s;
        for (con::key::Stroke k : c.keys) s.Key(k);
        // The scope is declared after the backend it refers to, so it is destroyed first, at the
        // end of each pass.
        con::BackendScope scope(s);
        const ui::MenuAnswer a = ui::ShowMenu(menu(kMain, "h", "", 5, c.prefix, 0, 0, c.allowEsc));
        EXPECT_EQ(a.choice, c.choice);
        EXPECT_EQ(a.escaped, c.code == 1);
        // With every key used up, the menu did not return early. In the case of nine and zero, a
        // menu that took '9' as a choice would leave '0' and Enter in the queue.
        EXPECT_TRUE(s.Finished());
    }
}

// A press of the left button where the screen shows an item (its marker, text or padding)
// highlights that item and chooses it; a press anywhere else does nothing. The right button is
// Esc wherever it is pressed.
TEST_F(MenuRun, APressOfTheLeftButtonChoosesTheItemUnderIt) {
    const ui::MenuRequest column = menu(kMain, "h", "", 5, Prefix::Numbers, 0, 0, true);
    // Three items on one row, without a prefix, to test presses that differ only in their column.
    const ui::MenuRequest row =
        menu({"Continue", "  Edit", "  Abort"}, "What?", "", 2, Prefix::None, 0, 12, false, 3);
    // The presses are placed from the same layout that ShowMenu draws, so the cases hold whatever
    // the box's position is.
    const ui::MenuLayout c = ui::LayOutMenu(column), r = ui::LayOutMenu(row);
    auto at = [](keys::Key button, int x, int y) { return keys::MouseAt(button, x, y); };
    const keys::Key left = keys::kMouseLeftButton, right = keys::kMouseRightButton;
    const struct {
        const char* name;
        // A reference, so the two requests above must outlive the cases.
        const ui::MenuRequest& m;
        std::vector<keys::Key> keys;
        // A press that should do nothing is followed by Enter; choice 1 then shows that the
        // highlight did not move either. An item reaches from ItemX - 1 to ItemX + itemWidth - 1,
        // and in a row the next item's marker follows directly, so ItemX(2) - 2 still belongs to
        // the first.
        int choice;
        bool escaped;
    } cases[] = {
        {"on an item's text", column, {at(left, c.ItemX(3) + 4, c.ItemY(3))}, 3, false},
        {"on its marker", column, {at(left, c.ItemX(5) - 1, c.ItemY(5))}, 5, false},
        {"on its last column",
         column,
         {at(left, c.ItemX(8) + c.itemWidth - 1, c.ItemY(8))},
         8,
         false},
        {"right of the item, then Enter",
         column,
         {at(left, c.ItemX(2) + c.itemWidth, c.ItemY(2)), keys::kEnter},
         1,
         false},
        {"on the heading, then Enter",
         column,
         {at(left, c.heading1X, c.y1 + 1), keys::kEnter},
         1,
         false},
        {"beside the box, then Enter", column, {at(left, 1, 1), keys::kEnter}, 1, false},
        {"the right button anywhere is Esc", column, {keys::kDown, at(right, 1, 1)}, 2, true},
        {"on the second of a row", row, {at(left, r.ItemX(2), r.ItemY(2))}, 2, false},
        {"just before the second's marker is the first",
         row,
         {at(left, r.ItemX(2) - 2, r.ItemY(2))},
         1,
         false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        con::Reset();
        con::ScriptBackend s;
        for (keys::Key k : t.keys) s.Key(k);
        con::BackendScope scope(s);
        const ui::MenuAnswer a = ui::ShowMenu(t.m);
        EXPECT_EQ(a.choice, t.choice);
        EXPECT_EQ(a.escaped, t.escaped);
        EXPECT_TRUE(s.Finished());
    }
}

// The last argument asks for the screen under the menu to be put back on return. It is compared
// cell by cell, so the shadow must be gone too.
TEST_F(MenuRun, WindowFlagPutsTheScreenBack) {
    con::BackendScope scope(script);
    ui::PaintBackdrop();
    const auto before = con::GetScreen().cells;
    script.Key(con::key::Enter);
    ui::ShowMenu(menu({"a", "b"}, "h", "", 3), 1, true);
    EXPECT_EQ(con::GetScreen().cells, before);
    // The only Enter was used by the menu before, so this call has to return without reading a key
    // when there are no topics.
    ui::ShowMenu(menu({}, "nothing to choose", "", 3), 1, true);  // returns at once
    EXPECT_EQ(con::GetScreen().cells, before);
}

TEST(Painters, BoxStylesAndGrowth) {
    // Styles 0 to 4 have characters of their own for the corners and sides. The last case shows
    // another number used as the character itself: 42 draws the whole frame with character 42.
    struct Style {
        int style;
        uint8_t tl, br, h, v;
    } styles[] = {{0, ' ', ' ', ' ', ' '}, {1, 218, 217, 196, 179}, {2, 201, 188, 205, 186},
                  {3, 214, 189, 196, 186}, {4, 213, 190, 205, 179}, {42, 42, 42, 42, 42}};
    for (const auto& st : styles) {
        SCOPED_TRACE(st.style);
        con::Reset();
        con::ScriptBackend s;
        con::BackendScope scope(s);
        // The box covers columns 1 to 80 and rows 2 to 9, so the samples below are its top left
        // and bottom right corners, its top edge, its left side and its inside.
        ui::GrowBox(1, 2, 80, 9, 14, 0, st.style);
        const con::Screen& sc = con::GetScreen();
        EXPECT_EQ(sc.At(1, 2).ch, st.tl);
        EXPECT_EQ(sc.At(80, 9).ch, st.br);
        EXPECT_EQ(sc.At(40, 2).ch, st.h);
        EXPECT_EQ(sc.At(1, 5).ch, st.v);
        EXPECT_EQ(sc.At(40, 5).ch, ' ');
        EXPECT_EQ(sc.At(40, 5).attr, con::MakeAttr(14, 0));
        EXPECT_EQ(sc.At(40, 10).ch, ' ');  // below the box: untouched
        EXPECT_EQ(sc.At(40, 10).attr, con::MakeAttr(7, 0));
        EXPECT_EQ(s.Pauses(), 0);  // the program's speed: no pause between frames
    }
    con::Reset();
    con::ScriptBackend slow;
    con::BackendScope scope(slow);
    // The additional last argument brings in pauses between the frames, which the calls above
    // leave out.
    ui::GrowBox(1, 1, 80, 25, 14, 0, 2, 0);
    EXPECT_GT(slow.Pauses(), 3);
}

TEST(Painters, ReplicateAndFill) {
    EXPECT_EQ(ui::Replicate(3, '-'), "---");
    EXPECT_EQ(ui::Replicate(80, 'x').size(), 80u);
    // A count outside 1 to 80 gives the character once, not an empty string: 0 and 81 both return
    // a single x.
    EXPECT_EQ(ui::Replicate(0, 'x'), "x");
    EXPECT_EQ(ui::Replicate(81, 'x'), "x");
    con::Reset();
    ui::PaintBackdrop();
    EXPECT_EQ(con::GetScreen().At(80, 25).ch, 177);
    // 0x1F is colour 15 on background 1, which is why the menu tests find background 1 where no
    // shadow falls.
    EXPECT_EQ(con::GetScreen().At(1, 1).attr, 0x1F);
}

TEST(Getkey, TwoPartKeysAndDiscardedScanCodes) {
    con::Reset();
    con::ScriptBackend s;
    // Four keys are queued for three reads. The scan code 0xc8 is 200, which GetKey passes over
    // without returning, so the third call gives the key after it.
    s.Type("a").Key(keys::TwoPart(0x3b)).Key(keys::TwoPart(0xc8)).Key(keys::TwoPart(0x48));
    con::BackendScope scope(s);
    EXPECT_EQ(ui::GetKey(), con::key::Char('a'));
    EXPECT_EQ(ui::GetKey(), con::key::F1);
    EXPECT_EQ(ui::GetKey(), con::key::Up);  // scan 200 is discarded; Up follows
}

}  // namespace
