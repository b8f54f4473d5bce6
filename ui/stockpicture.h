// A picture of the stock a print run fills, in half-block characters: the label sheet's grid
// with the labels skipped, printed by the run and left free told apart, or the tractor strip
// with its labels, with the label's lines suggested as rows of ink. Each console cell shows two
// square-ish pixels, one above the other (a cell is about twice as tall as wide).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"

namespace ui {

// A rectangle on the page in mm, from the page's top left corner.
struct MmRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Where a label's text lies in its cell: a fixed-pitch grid of characters and lines. Lines
// shorter than minColumns are right-aligned in that many columns, as the printer pads them.
struct InkLayout {
    double left = 0, top = 0;      // mm from the cell's top left corner
    double charWidth = 2.54;       // 10 characters per inch
    double lineHeight = 25.4 / 6;  // 6 lines per inch
    int minColumns = 0;
};

// What became of a label cell: left for later, passed over by the start label, or printed by
// the run.
enum class LabelState : uint8_t { Free, Skipped, Printed };

// The page and its label cells. states[i] says what the run does with cells[i]; holes (the
// tractor feed's) let the background show through the paper.
struct StockGeometry {
    double pageWidth = 0, pageHeight = 0;  // mm
    std::vector<MmRect> cells;             // counted across, then down
    std::vector<LabelState> states;        // one per cell; missing entries count as free
    std::vector<MmRect> holes;
    InkLayout ink;
    std::optional<MmRect> strip;  // a barcode's in each label, from the cell's corner; or none
};

// Continuous stock: 3.5 in x 15/16 in labels on a 1 in pitch, rows of them down a tractor
// strip with a hole margin on each side; 2-up puts a second label beside the first, where the
// printer sets its text (43 columns to the right). Every cell is free.
StockGeometry ContinuousStock(bool twoUp, int rows = 1);

// Marks the cells before cell first (1-based, across then down) as skipped and the count cells
// from it as printed, the rest free; cells beyond the geometry's are left out.
void MarkRun(StockGeometry& geometry, int first, int count);

// What a pixel of the picture shows.
enum class Shade : uint8_t { Background, Paper, Free, Skipped, Printed, Ink, Code };

// The console colour of each shade: Background is the Printing box's black. Of the colours that
// meet in one cell at most one is a bright one (8 to 15), which can only be a foreground, so
// that every pair of them shows as itself.
constexpr std::array<int, 7> kShadeColours = {0, 7, 15, 6, 3, 1, 5};

struct PixelPicture {
    int width = 0, height = 0;
    std::vector<Shade> pixels;  // row by row
    Shade At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The label's four lines, as CP437 text.
using LabelLines = std::array<std::string_view, 4>;

// The geometry drawn into width x height square pixels: scaled to fit with its aspect kept
// and centred, the rest Background. The labels of a row or column that lie on an even pitch
// keep it in whole pixels, with at least one pixel of paper between two labels where the
// pixels allow it (labels that touch on the sheet too), so that they can be counted. A printed
// label's barcode strip is Code on the pixels whose middles lie in it, unless it would take the
// whole label: its state shows first. Ink marks
// the characters of lines on printed cells, one pixel row per line, where the scale gives each
// line a row of its own.
PixelPicture RenderStock(const StockGeometry& geometry, const LabelLines& lines, int width,
                         int height);

// One cell showing an upper and a lower pixel of the given console colours.
con::Cell HalfBlockCell(int upper, int lower);

// Draws the picture into the screen's cells x1..x2, rows y1..y2 (1-based, inclusive), every
// cell of the rectangle written. Where the page leaves room on its right, a key tells the
// colours of the states its labels have, with their counts ("2 skipped", "4 printed now",
// "15 free"), and the barcode's ("barcode") where the picture shows one.
void DrawStockPicture(con::Screen& screen, int x1, int y1, int x2, int y2,
                      const StockGeometry& geometry, const LabelLines& lines);

}  // namespace ui
