/*
 * Checks the path from a stock option to label positions on paper. Stock text is parsed into a
 * PageStock, which is resolved against the built-in templates into a sheet or a one-label roll
 * template. A PageLayout made from a template and a placement then gives the cells of a page and
 * maps each label's index to a page and cell. Templates and layouts measure in points, while stock
 * sizes and offsets are in millimetres, hence the kPointsPerMm conversions.
 */
#include <gtest/gtest.h>

#include "pages/layout.h"
#include "pages/stock.h"

using pages::kPointsPerMm;
using pages::PageLayout;
using pages::PageStock;

namespace {

// The check is an EXPECT because a fatal ASSERT returns void and cannot be used in a function that
// returns a value. The default placement starts at the first cell with no offset.
PageLayout LayoutOf(const pages::Template& t, pages::Placement placement = {}) {
    auto made = PageLayout::Make(t, placement);
    EXPECT_TRUE(made);
    return std::move(made).Value();
}

// The keyword matches in any case, blanks around the parts are dropped, and a sheet name may stand
// in single or double quotes. Fields that do not belong to the parsed kind stay empty or zero.
TEST(PagesStock, ParsesTheThreeKinds) {
    struct Case {
        const char* text;
        PageStock::Kind kind;
        std::string sheet;
        double w, h;
    } cases[] = {
        {"continuous", PageStock::Kind::Continuous, "", 0, 0},
        {" Continuous ", PageStock::Kind::Continuous, "", 0, 0},
        {"sheet:Avery L7160", PageStock::Kind::Sheet, "Avery L7160", 0, 0},
        {"sheet:\"Avery L7160\"", PageStock::Kind::Sheet, "Avery L7160", 0, 0},
        {"SHEET: 'Avery 5160' ", PageStock::Kind::Sheet, "Avery 5160", 0, 0},
        {"roll:89x28", PageStock::Kind::Roll, "", 89, 28},
        {"roll:101.6X50.8", PageStock::Kind::Roll, "", 101.6, 50.8},
        {"roll: 62 x 29 ", PageStock::Kind::Roll, "", 62, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = pages::ParseStock(c.text);
        ASSERT_TRUE(parsed) << parsed.Error().what;
        const auto& stock = parsed.Value();
        EXPECT_EQ(stock.kind, c.kind);
        EXPECT_EQ(stock.sheet, c.sheet);
        EXPECT_DOUBLE_EQ(stock.rollWidthMm, c.w);
        EXPECT_DOUBLE_EQ(stock.rollHeightMm, c.h);
    }
}

// Messages are searched for a fragment, so a case may give just the part that matters. Sizes such
// as 0x28 and -5x28 do parse as numbers and are refused by the range check, not as bad syntax.
TEST(PagesStock, ErrorsSayWhatIsWrong) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "unknown stock \"\": use continuous, sheet:TEMPLATE or roll:WxH (in mm)"},
        {"tractor", "unknown stock \"tractor\""},
        {"sheet:", "sheet: needs a template's brand and part"},
        {"sheet:\"\"", "sheet: needs a template's brand and part"},
        {"roll:89", "roll size \"89\" is not WxH in mm, e.g. roll:89x28"},
        {"roll:89x", "is not WxH in mm"},
        {"roll:axb", "is not WxH in mm"},
        {"roll:89x28mm", "is not WxH in mm"},
        {"roll:0x28", "each side must be 5 to 1000 mm"},
        {"roll:89x2000", "each side must be 5 to 1000 mm"},
        {"roll:-5x28", "each side must be 5 to 1000 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = pages::ParseStock(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.Error().what.find(c.says), std::string::npos) << parsed.Error().what;
    }
}

TEST(PagesStock, TemplatesOfRollsAndSheets) {
    auto set = pages::TemplateSet::BuiltIn();
    auto roll = pages::StockTemplate(pages::ParseStock("roll:89x28").Value(), set).Value();
    EXPECT_NEAR(roll.pageWidth, 89 * kPointsPerMm, 1e-9);
    EXPECT_NEAR(roll.pageHeight, 28 * kPointsPerMm, 1e-9);
    EXPECT_EQ(roll.LabelsPerSheet(), 1);
    EXPECT_GT(roll.textBox.x, 0);
    // The right edge of the text box lies as far from the label's right edge as x does from the
    // left, so the side margins are equal.
    EXPECT_NEAR(roll.textBox.x + roll.textBox.width, roll.labelWidth - roll.textBox.x, 1e-9);

    // Lookup ignores case, and the template found carries its own spelling of the name.
    auto sheet = pages::StockTemplate(pages::ParseStock("sheet:avery l7160").Value(), set);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet.Value().Name(), "Avery L7160");

    auto unknown = pages::StockTemplate(pages::ParseStock("sheet:Avery L716").Value(), set);
    ASSERT_FALSE(unknown);
    // rfind with position 0 returns 0 only if the message starts with this text, so the rest of
    // the suggestions may vary.
    EXPECT_EQ(
        unknown.Error().what.rfind("unknown sheet \"Avery L716\"; the closest are Avery L716", 0),
        0u)
        << unknown.Error().what;

    EXPECT_FALSE(pages::StockTemplate(PageStock{}, set));
}

// The 21 cells are 3 across by 7 down, so cell 3 starts the second row and cell 20 (6 * 3 + 2)
// lies six row pitches of 38.1 mm below the first.
TEST(PagesLayout, CellsGoAcrossThenDown) {
    const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
    const pages::Template* l7160 = set.Find("Avery L7160");
    ASSERT_TRUE(l7160);
    PageLayout layout = LayoutOf(*l7160);
    ASSERT_EQ(layout.CellsPerPage(), 21);
    const auto& cells = layout.Cells();
    EXPECT_NEAR(cells[0].x / kPointsPerMm, 7.21, 1e-6);
    EXPECT_NEAR(cells[0].y / kPointsPerMm, 15.15, 1e-6);
    EXPECT_NEAR(cells[1].x / kPointsPerMm, 7.21 + 66.04, 1e-6);
    EXPECT_NEAR(cells[1].y, cells[0].y, 1e-9);
    EXPECT_NEAR(cells[3].x, cells[0].x, 1e-9);
    EXPECT_NEAR(cells[3].y / kPointsPerMm, 15.15 + 38.1, 1e-6);
    EXPECT_NEAR(cells[20].y / kPointsPerMm, 15.15 + 6 * 38.1, 1e-6);
}

TEST(PagesLayout, SeveralGridsShareOneReadingOrder) {
    // Two one-column grids side by side: the order goes across both before going down.
    pages::Template t;
    t.brand = "Test";
    t.part = "Two";
    t.labelWidth = t.labelHeight = 50;
    // Each grid has 1 column and 3 rows, starts at x 10 or 100 and y 10, and steps 60 down, giving
    // y 10, 70 and 130. These are already points, so the expected values need no conversion.
    t.layouts = {{1, 3, 10, 10, 0, 60}, {1, 3, 100, 10, 0, 60}};
    PageLayout layout = LayoutOf(t);
    ASSERT_EQ(layout.CellsPerPage(), 6);
    double expected[][2] = {{10, 10}, {100, 10}, {10, 70}, {100, 70}, {10, 130}, {100, 130}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(layout.Cells()[i].x, expected[i][0]) << i;
        EXPECT_EQ(layout.Cells()[i].y, expected[i][1]) << i;
    }
}

TEST(PagesLayout, FirstAndOffsetPlaceTheJob) {
    const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
    const pages::Template* l7160 = set.Find("Avery L7160");
    PageLayout plain = LayoutOf(*l7160);
    // Starting at label 5 skips four cells, so a label's place is its index plus 4, split by 21:
    // index 16 gives 20, the last cell of page 0, and 17 gives 21, which is page 1, cell 0.
    PageLayout moved = LayoutOf(*l7160, {5, 1.5, -2});
    struct Case {
        long index, page, cell;
    } cases[] = {{0, 0, 4}, {16, 0, 20}, {17, 1, 0}, {37, 1, 20}, {38, 2, 0}};
    for (const auto& c : cases) {
        auto slot = moved.SlotOf(c.index);
        EXPECT_EQ(slot.page, c.page) << c.index;
        EXPECT_EQ(slot.cell, c.cell) << c.index;
    }
    // An empty job takes no page, even with cells skipped. Otherwise skipped cells count: 17 + 4
    // fills one page of 21, and 18 + 4 needs a second.
    EXPECT_EQ(moved.PagesFor(0), 0);
    EXPECT_EQ(moved.PagesFor(17), 1);
    EXPECT_EQ(moved.PagesFor(18), 2);
    EXPECT_EQ(plain.PagesFor(21), 1);
    EXPECT_EQ(plain.PagesFor(22), 2);
    // The offset shifts every cell alike and leaves their order unchanged. As y grows downwards,
    // -2 moves the labels up.
    for (std::size_t i = 0; i < plain.Cells().size(); ++i) {
        EXPECT_NEAR(moved.Cells()[i].x - plain.Cells()[i].x, 1.5 * kPointsPerMm, 1e-9);
        EXPECT_NEAR(moved.Cells()[i].y - plain.Cells()[i].y, -2 * kPointsPerMm, 1e-9);
    }
    // The first label counts from 1, so 0 is refused as well as 22, one past the last cell.
    for (int first : {0, -1, 22}) {
        auto made = PageLayout::Make(*l7160, {first, 0, 0});
        ASSERT_FALSE(made) << first;
        EXPECT_EQ(made.Error().what,
                  "the first label must be 1 to 21 on Avery L7160, not " + std::to_string(first));
    }
}

// An offset is exactly two numbers, with signs and blanks allowed. "101,0" is well formed but
// refused for its size.
TEST(PagesLayout, ParsesOffsets) {
    struct Case {
        const char* text;
        bool ok;
        double x, y;
    } cases[] = {
        {"1.5,-2", true, 1.5, -2}, {"0,0", true, 0, 0},  {" +3 , 4 ", true, 3, 4},
        {"3", false, 0, 0},        {"a,b", false, 0, 0}, {"1,2,3", false, 0, 0},
        {"101,0", false, 0, 0},    {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = pages::ParseOffset(c.text);
        ASSERT_EQ(parsed.Ok(), c.ok);
        // A refused offset has no value to read, so the comparisons below run only for accepted
        // ones.
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(parsed.Value().offsetXMm, c.x);
        EXPECT_DOUBLE_EQ(parsed.Value().offsetYMm, c.y);
    }
}

}  // namespace
