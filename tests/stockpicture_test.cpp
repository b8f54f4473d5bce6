/*
 * Checks how sheets and strips of labels are drawn, first as pixels and then as character cells on
 * a screen. Small page geometries in millimetres are built here or taken from ContinuousStock,
 * MarkRun sets which labels are skipped or printed, and RenderStock's pixels become letters, so
 * that a case shows its picture as text. The later tests check the block characters and colours
 * that put two pixels, one above the other, into one cell, and then that DrawStockPicture fills
 * its rectangle and leaves the rest of the screen alone.
 */
#include "ui/stockpicture.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

// The picture as rows of letters: ' ' background, '.' paper, 'o' free label, '-' skipped
// label, '#' printed label, 'x' ink.
Rows Letters(const ui::PixelPicture& pic) {
    // Indexed by the pixel's numeric value, so the letters must keep the order of the enumeration:
    // 0 is background, 1 paper, 5 ink. A value of 6 would pick up the string's closing null and a
    // larger one would read past the array, so a new pixel kind needs a letter here.
    constexpr char kLetters[] = " .o-#x";
    Rows rows;
    for (int y = 0; y < pic.height; ++y) {
        std::string row;
        for (int x = 0; x < pic.width; ++x) row.push_back(kLetters[int(pic.At(x, y))]);
        rows.push_back(row);
    }
    return rows;
}

// A 40 x 40 mm page with a 2 x 2 grid of 10 mm labels 10 mm apart.
ui::StockGeometry Grid2x2() {
    ui::StockGeometry g;
    g.pageWidth = g.pageHeight = 40;
    // Rows are the outer loop, so labels are numbered left to right and then down: label 2 is at
    // the top right and label 3 at the bottom left. With 8 pixels for 40 mm a pixel is 5 mm, which
    // puts a label from 5 to 15 mm on pixels 1 and 2.
    for (double y : {5.0, 25.0})
        for (double x : {5.0, 25.0}) g.cells.push_back({x, y, 10, 10});
    return g;
}

// A 20 x 40 mm page with one 10 mm label above another.
ui::StockGeometry Narrow() {
    ui::StockGeometry g;
    g.pageWidth = 20;
    g.pageHeight = 40;
    g.cells = {{5, 5, 10, 10}, {5, 25, 10, 10}};
    return g;
}

// A page that is one label of 12 x 8 mm, with characters 2 mm wide on lines 2 mm apart, so
// that one pixel is one mm at 12 x 8 pixels.
ui::StockGeometry OneLabel(int minColumns = 0, bool printed = true) {
    ui::StockGeometry g;
    g.pageWidth = 12;
    g.pageHeight = 8;
    g.cells = {{0, 0, 12, 8}};
    g.states = {printed ? ui::LabelState::Printed : ui::LabelState::Free};
    // Counting from 0, column c inks pixels 2c and 2c + 1, and line n inks only pixel row 2n + 1,
    // which leaves a clear row between lines. In "AB C" the third column is blank, so C lands on
    // pixels 6 and 7.
    g.ink = {0, 0, 2, 2, minColumns};
    return g;
}

const ui::LabelLines kAddress{"Mr J. Smith", "12 High Street", "Springfield", "IL 62704"};

struct PictureCase {
    const char* name;
    ui::StockGeometry geometry;
    ui::LabelLines lines;
    // In pixels. A screen cell is two pixels high, so 76 x 14 fills a box of 76 columns by 7 rows.
    int width, height;
    Rows expected;
};

// Works on its own copy, so a case can mark a fresh geometry inside its table entry. Labels count
// from 1 and those before first become skipped: a run of 2 from label 2 gives 1 skipped, 2 and 3
// printed and 4 free.
ui::StockGeometry Marked(ui::StockGeometry g, int first, int count) {
    ui::MarkRun(g, first, count);
    return g;
}

TEST(StockPicture, PicturesOfSheetsAndLabels) {
    // In the minimum-columns case lines are padded on the left to 4 columns: "A" moves by three
    // and inks pixels 6 and 7, "BB" moves by two and inks 4 to 7. The last line there needs its
    // explicit length of 3, since a string_view made from the bare literal would end at the null.
    // It moves by one column, and only its C leaves ink: 0xFF and the null take up a column each
    // but draw nothing.
    const PictureCase cases[] = {
        {"a sheet's grid, the run filling labels 2 and 3 after one skipped; lines too small for "
         "ink",
         Marked(Grid2x2(), 2, 2),
         kAddress,
         8,
         8,
         {"........", ".--..##.", ".--..##.", "........", "........", ".##..oo.", ".##..oo.",
          "........"}},
        {"a square page in a wide picture is centred with its aspect kept",
         Marked(Grid2x2(), 1, 4),
         kAddress,
         16,
         8,
         {"    ........    ", "    .##..##.    ", "    .##..##.    ", "    ........    ",
          "    ........    ", "    .##..##.    ", "    .##..##.    ", "    ........    "}},
        {"a tall page in a square picture",
         Marked(Narrow(), 1, 1),
         kAddress,
         8,
         8,
         {"  ....  ", "  .##.  ", "  .##.  ", "  ....  ", "  ....  ", "  .oo.  ", "  .oo.  ",
          "  ....  "}},
        {"a count past the sheet's end fills to its end",
         Marked(Grid2x2(), 4, 9),
         kAddress,
         8,
         8,
         {"........", ".--..--.", ".--..--.", "........", "........", ".--..##.", ".--..##.",
          "........"}},
        {"ink where characters are, one row per line, cut at the label's edge",
         OneLabel(),
         {"AB C", "", "  D", "EEEEEEEEE"},
         12,
         8,
         {"############", "xxxx##xx####", "############", "############", "############",
          "####xx######", "############", "xxxxxxxxxxxx"}},
        {"short lines right-aligned in the printer's minimum columns",
         OneLabel(4),
         {"A", "BB", "", std::string_view("\xFF\0C", 3)},
         12,
         8,
         {"############", "######xx####", "############", "####xxxx####", "############",
          "############", "############", "######xx####"}},
        {"an unfilled label gets no ink",
         OneLabel(0, false),
         {"AB", "CD", "", ""},
         12,
         8,
         Rows(8, "oooooooooooo")},
        {"a page with no size is all background",
         ui::StockGeometry{},
         kAddress,
         3,
         2,
         {"   ", "   "}},
        {"the tractor strip, 1-up, one label printed, as in the Printing box",
         Marked(ui::ContinuousStock(false), 1, 1),
         kAddress,
         76,
         14,
         {"      .......#################################################.......       ",
          "      .......xxx#xxx#xxxxxxxx#################################.......       ",
          "      ..   ..#################################################..   ..       ",
          "      ..   ..xxx#xxxxxx#xxxxxxxxx#############################..   ..       ",
          "      ..   ..#################################################..   ..       ",
          "      .......xxxxxxxxxxxxxxxx#################################.......       ",
          "      .......#################################################.......       ",
          "      .......#################################################.......       ",
          "      .......xxx#xxxxxxxx#####################################.......       ",
          "      ..   ..#################################################..   ..       ",
          "      ..   ..#################################################..   ..       ",
          "      ..   ..#################################################..   ..       ",
          "      .......#################################################.......       ",
          "      .......#################################################.......       "}},
        {"the tractor strip, 2-up, two rows, three labels printed, paper between the rows",
         Marked(ui::ContinuousStock(true, 2), 1, 3),
         kAddress,
         76,
         14,
         {"       ..............................................................       ",
          "       . ..xxxxxxxx#################.....xxxxxxxx#################. .       ",
          "       ....xxxxxxxxxx###############.....xxxxxxxxxx###############...       ",
          "       ....xxxxxxxx#################.....xxxxxxxx#################...       ",
          "       ....#########################.....#########################...       ",
          "       . ..xxxxxx###################.....xxxxxx###################. .       ",
          "       ....#########################.....#########################...       ",
          "       ..............................................................       ",
          "       . ..xxxxxxxx#################.....ooooooooooooooooooooooooo. .       ",
          "       ....xxxxxxxxxx###############.....ooooooooooooooooooooooooo...       ",
          "       ....xxxxxxxx#################.....ooooooooooooooooooooooooo...       ",
          "       ....#########################.....ooooooooooooooooooooooooo...       ",
          "       . ..xxxxxx###################.....ooooooooooooooooooooooooo. .       ",
          "       ....#########################.....ooooooooooooooooooooooooo...       "}},
    };
    // EXPECT lets the remaining cases run after one fails, and the streamed name tells which case
    // it was.
    for (const PictureCase& c : cases)
        EXPECT_EQ(Letters(ui::RenderStock(c.geometry, c.lines, c.width, c.height)), c.expected)
            << c.name;
}

TEST(StockPicture, ContinuousStockSizes) {
    const ui::StockGeometry one = ui::ContinuousStock(false, 3);
    // Has to end the test when the count is wrong, because the lines below index the cells.
    ASSERT_EQ(one.cells.size(), 3u);
    EXPECT_DOUBLE_EQ(one.pageHeight, 3 * 25.4);
    EXPECT_DOUBLE_EQ(one.cells[1].y - one.cells[0].y, 25.4);  // the 6-line pitch
    EXPECT_DOUBLE_EQ(one.cells[0].width, 88.9);
    // Multiplied before it is divided, which keeps it in floating point; 15 / 16 on its own would
    // be integer 0. The height is 23.8125 mm, leaving 1.5875 mm of the 25.4 mm pitch between
    // labels.
    EXPECT_DOUBLE_EQ(one.cells[0].height, 25.4 * 15 / 16);
    EXPECT_EQ(one.states, std::vector<ui::LabelState>(3, ui::LabelState::Free));

    const ui::StockGeometry two = ui::ContinuousStock(true, 1);
    ASSERT_EQ(two.cells.size(), 2u);
    // 43 columns of a tenth of an inch, 109.22 mm from one left edge to the other.
    EXPECT_DOUBLE_EQ(two.cells[1].x - two.cells[0].x, 43 * 2.54);  // where the printer puts it
    EXPECT_EQ(two.cells[1].y, two.cells[0].y);
    EXPECT_GT(two.cells[0].x, 0);
    EXPECT_LT(two.cells[1].x + two.cells[1].width, two.pageWidth);
}

struct CellCase {
    int upper, lower;
    con::Cell cell;
};

TEST(StockPicture, HalfBlockCells) {
    // A background can only be 0 to 7, which decides the character. Equal colours make a space,
    // but 15 over 15 needs the full block 0xDB to show 15 as foreground. Otherwise the upper
    // colour is the foreground of the upper half block 0xDF, except that 7 over 15 turns to the
    // lower half block 0xDC so that 15 can be the foreground. With two bright colours the lower
    // one gives way: 8 becomes 0.
    const CellCase cases[] = {
        {0, 0, {' ', con::MakeAttr(0, 0)}},     {7, 7, {' ', con::MakeAttr(7, 7)}},
        {15, 15, {0xDB, con::MakeAttr(15, 0)}}, {15, 7, {0xDF, con::MakeAttr(15, 7)}},
        {7, 15, {0xDC, con::MakeAttr(15, 7)}},  {1, 7, {0xDF, con::MakeAttr(1, 7)}},
        {15, 8, {0xDF, con::MakeAttr(15, 0)}},  // no bright background: the lower one darkened
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(ui::HalfBlockCell(c.upper, c.lower), c.cell) << c.upper << " over " << c.lower;
}

// A screen whose cells all show a mark no picture draws.
con::Screen Marked() {
    con::Screen s;
    for (con::Cell& c : s.cells) c = {'~', con::MakeAttr(13, 5)};
    return s;
}

TEST(StockPicture, DrawsHalfBlocksIntoTheRectangle) {
    con::Screen screen = Marked();
    // Both ends are included, so this is 8 x 4 cells or 8 x 8 pixels, the same picture as the
    // first case of the table. Pixel rows 0 and 1 share screen row 9, rows 2 and 3 share row 10.
    ui::DrawStockPicture(screen, 3, 9, 10, 12, Marked(Grid2x2(), 2, 2), kAddress);
    // Label 1 skipped, 2 and 3 printed, 4 free: three colours on the paper's light grey.
    const std::vector<std::string> expected = {" \xDF\xDF  \xDF\xDF ", " \xDF\xDF  \xDF\xDF ",
                                               " \xDF\xDF  \xDC\xDC ", " \xDF\xDF  \xDF\xDF "};
    for (int y = 9; y <= 12; ++y) EXPECT_EQ(screen.Text(y, 3, 10), expected[y - 9]) << y;
    EXPECT_EQ(screen.At(4, 9).attr, con::MakeAttr(7, 6));    // paper over a skipped label
    EXPECT_EQ(screen.At(8, 10).attr, con::MakeAttr(3, 7));   // a printed label over paper
    EXPECT_EQ(screen.At(8, 11).attr, con::MakeAttr(15, 7));  // a free label under paper
    EXPECT_EQ(screen.At(3, 9).attr, con::MakeAttr(7, 7));
    // The rows just above and below and two columns on either side must keep their marks.
    EXPECT_EQ(screen.Text(8, 3, 10), std::string(8, '~'));
    EXPECT_EQ(screen.Text(13, 3, 10), std::string(8, '~'));
    EXPECT_EQ(screen.Text(9, 1, 2) + screen.Text(9, 11, 12), "~~~~");
}

TEST(StockPicture, WritesEveryCellOfTheBoxRowsAndNothingElse) {
    con::Screen screen = Marked();
    ui::DrawStockPicture(screen, 3, 9, 78, 15, Marked(ui::ContinuousStock(true), 1, 2), kAddress);
    // These count the wrong cells of each area, not the drawn ones, so both must end at 0.
    int inside = 0, outside = 0;
    for (int y = 1; y <= con::kRows; ++y)
        for (int x = 1; x <= con::kCols; ++x) {
            const bool in = x >= 3 && x <= 78 && y >= 9 && y <= 15;
            // Background has to be written as well, so a mark left anywhere in the rectangle is an
            // error.
            const bool drawn = screen.At(x, y).ch != '~';
            (in ? inside : outside) += in == drawn ? 0 : 1;
        }
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);

    // A rectangle past the screen's edge is cut to it.
    screen = Marked();
    // Of the 16 x 7 cells asked for, only columns 75 to 80 of rows 24 and 25 are on the screen.
    ui::DrawStockPicture(screen, 75, 24, 90, 30, Marked(Grid2x2(), 1, 1), kAddress);
    EXPECT_NE(screen.At(80, 25).ch, '~');
    EXPECT_EQ(screen.At(74, 25).ch, '~');
}

}  // namespace
