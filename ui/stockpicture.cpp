#include "ui/stockpicture.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kInch = 25.4;
constexpr double kHoleMargin = kInch / 2;  // the tractor feed's strip on each side
constexpr double kHoleSize = 4;
constexpr double kHolePitch = kInch / 2;
constexpr double kLabelWidth = 3.5 * kInch;
constexpr double kLabelHeight = 15.0 / 16 * kInch;
constexpr double kLabelPitch = kInch;      // 6 lines at 6 lines per inch
constexpr double kPairOffset = 43 * 2.54;  // the right label's text is 43 columns further on

constexpr uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC, kFullBlock = 0xDB;

bool Inside(const MmRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool IsInk(char c) {
    const auto b = static_cast<uint8_t>(c);
    return b != ' ' && b != 0 && b != 0xFF;  // the blank glyphs leave no ink
}

// Marks the characters of one line as ink on pixel row `row`, only where the cell's Filled
// shade is (so the ink stays inside its label).
void InkLine(PixelPicture& pic, int ox, int row, double sx, const MmRect& cell,
             const InkLayout& ink, std::string_view text) {
    const int pad = std::max(0, ink.minColumns - int(text.size()));
    for (std::size_t j = 0; j < text.size(); ++j) {
        if (!IsInk(text[j])) continue;
        const double a = cell.x + ink.left + (pad + double(j)) * ink.charWidth;
        const int p0 = ox + int(std::floor(a * sx));
        // A character that ends on a pixel's edge leaves that pixel alone, rounding aside.
        const int p1 = ox + int(std::ceil((a + ink.charWidth) * sx - 1e-9)) - 1;
        for (int p = std::max(p0, 0); p <= std::min(p1, pic.width - 1); ++p) {
            Shade& s = pic.pixels[std::size_t(row) * pic.width + p];
            if (s == Shade::Filled) s = Shade::Ink;
        }
    }
}

}  // namespace

StockGeometry ContinuousStock(bool twoUp, int rows) {
    rows = std::max(rows, 1);
    StockGeometry g;
    const int across = twoUp ? 2 : 1;
    g.pageWidth = 2 * kHoleMargin + (across - 1) * kPairOffset + kLabelWidth;
    g.pageHeight = rows * kLabelPitch;
    const double gap = kLabelPitch - kLabelHeight;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < across; ++c)
            g.cells.push_back({kHoleMargin + c * kPairOffset, r * kLabelPitch + gap / 2,
                               kLabelWidth, kLabelHeight});
    g.filled.assign(g.cells.size(), false);
    for (double y = (kHolePitch - kHoleSize) / 2; y < g.pageHeight; y += kHolePitch) {
        const double inset = (kHoleMargin - kHoleSize) / 2;
        g.holes.push_back({inset, y, kHoleSize, kHoleSize});
        g.holes.push_back({g.pageWidth - inset - kHoleSize, y, kHoleSize, kHoleSize});
    }
    g.ink.minColumns = 4;  // the printer right-aligns each line in at least 4 columns
    return g;
}

void MarkRun(StockGeometry& geometry, int first, int count) {
    geometry.filled.resize(geometry.cells.size(), false);
    const long size = long(geometry.cells.size());
    const long end = std::min(long(first) - 1 + std::max(count, 0), size);
    for (long i = std::max(first, 1) - 1; i < end; ++i) geometry.filled[std::size_t(i)] = true;
}

PixelPicture RenderStock(const StockGeometry& geometry, const LabelLines& lines, int width,
                         int height) {
    PixelPicture pic;
    pic.width = std::max(width, 0);
    pic.height = std::max(height, 0);
    pic.pixels.assign(std::size_t(pic.width) * pic.height, Shade::Background);
    if (pic.width == 0 || pic.height == 0 || geometry.pageWidth <= 0 || geometry.pageHeight <= 0)
        return pic;

    const double scale = std::min(pic.width / geometry.pageWidth, pic.height / geometry.pageHeight);
    const int pw = std::clamp(int(std::lround(geometry.pageWidth * scale)), 1, pic.width);
    const int ph = std::clamp(int(std::lround(geometry.pageHeight * scale)), 1, pic.height);
    const int ox = (pic.width - pw) / 2, oy = (pic.height - ph) / 2;
    // Each axis is scaled to the page's whole pixels, so that no partial pixel shows at its edge.
    const double sx = pw / geometry.pageWidth, sy = ph / geometry.pageHeight;
    const auto isFilled = [&](std::size_t i) {
        return i < geometry.filled.size() && geometry.filled[i];
    };

    for (int py = 0; py < ph; ++py) {
        const double y = (py + 0.5) / sy;
        for (int px = 0; px < pw; ++px) {
            const double x = (px + 0.5) / sx;
            Shade s = Shade::Paper;
            if (std::any_of(geometry.holes.begin(), geometry.holes.end(),
                            [&](const MmRect& h) { return Inside(h, x, y); })) {
                s = Shade::Background;
            } else {
                for (std::size_t i = 0; i < geometry.cells.size(); ++i)
                    if (Inside(geometry.cells[i], x, y)) {
                        s = isFilled(i) ? Shade::Filled : Shade::Label;
                        break;
                    }
            }
            pic.pixels[std::size_t(oy + py) * pic.width + ox + px] = s;
        }
    }

    const InkLayout& ink = geometry.ink;
    if (ink.lineHeight * sy < 1) return pic;  // lines would merge into a solid block
    for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
        if (!isFilled(i)) continue;
        const MmRect& cell = geometry.cells[i];
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const double y = cell.y + ink.top + (l + 0.5) * ink.lineHeight;
            if (y >= cell.y + cell.height) break;
            const int row = oy + int(std::floor(y * sy));
            if (row >= oy + ph) break;
            InkLine(pic, ox, row, sx, cell, ink, lines[l]);
        }
    }
    return pic;
}

con::Cell HalfBlockCell(int upper, int lower) {
    // Only colours 0-7 can be a background: the other colour of the cell is the foreground.
    if (upper == lower)
        return upper < 8 ? con::Cell{' ', con::MakeAttr(upper, upper)}
                         : con::Cell{kFullBlock, con::MakeAttr(upper, 0)};
    if (lower < 8) return {kUpperHalf, con::MakeAttr(upper, lower)};
    if (upper < 8) return {kLowerHalf, con::MakeAttr(lower, upper)};
    return {kUpperHalf, con::MakeAttr(upper, lower & 7)};  // two bright ones: the lower darkened
}

void DrawStockPicture(con::Screen& screen, int x1, int y1, int x2, int y2,
                      const StockGeometry& geometry, const LabelLines& lines) {
    x1 = std::max(x1, 1), y1 = std::max(y1, 1);
    x2 = std::min(x2, con::kCols), y2 = std::min(y2, con::kRows);
    if (x2 < x1 || y2 < y1) return;
    const PixelPicture pic = RenderStock(geometry, lines, x2 - x1 + 1, 2 * (y2 - y1 + 1));
    const auto colour = [](Shade s) { return kShadeColours[std::size_t(s)]; };
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const int px = x - x1, py = 2 * (y - y1);
            screen.At(x, y) = HalfBlockCell(colour(pic.At(px, py)), colour(pic.At(px, py + 1)));
        }
}

}  // namespace ui
