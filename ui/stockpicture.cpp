#include "ui/stockpicture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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

// A run of whole pixels [begin, end) along one axis.
struct Span {
    int begin = 0, end = 0;
};

// Where each cell lies along one axis, given as (start, size) in mm: the distinct starts are
// the axis's rows or columns. On an even pitch they get one pitch and one size in whole pixels,
// the size a pixel short of the pitch where the labels would touch (a pitch of two pixels is
// made where one would merge them and the page has room), the run centred where it was. Other
// starts are rounded one by one, each cell ending a pixel before the next one starts.
std::vector<Span> AxisSpans(const std::vector<std::pair<double, double>>& cells, int pagePx,
                            double scale) {
    constexpr double kSame = 1e-3;                 // mm
    std::vector<std::pair<double, double>> lanes;  // distinct starts and their largest size
    for (const auto& cell : cells) lanes.push_back(cell);
    std::sort(lanes.begin(), lanes.end());
    std::vector<std::pair<double, double>> distinct;
    for (const auto& lane : lanes) {
        if (!distinct.empty() && lane.first - distinct.back().first < kSame)
            distinct.back().second = std::max(distinct.back().second, lane.second);
        else
            distinct.push_back(lane);
    }
    const int n = int(distinct.size());
    std::vector<Span> spans(distinct.size());
    bool even = n >= 2;
    for (int i = 1; even && i < n; ++i)
        even = std::abs(distinct[i].first - distinct[i - 1].first -
                        (distinct[1].first - distinct[0].first)) < kSame &&
               std::abs(distinct[i].second - distinct[0].second) < kSame;
    if (even) {
        const double pitch = distinct[1].first - distinct[0].first, size = distinct[0].second;
        int pitchPx = std::max(1, int(std::lround(pitch * scale)));
        int sizePx = std::clamp(int(std::lround(size * scale)), 1, pitchPx);
        if (sizePx == pitchPx) {
            if (pitchPx >= 2)
                --sizePx;
            else if (2 * n - 1 <= pagePx)
                pitchPx = 2;
        }
        const auto length = [&] { return (n - 1) * pitchPx + sizePx; };
        while (length() > pagePx && pitchPx > 1) {
            --pitchPx;
            sizePx = std::max(1, std::min(sizePx, pitchPx - 1));
        }
        const double centre = (distinct[0].first + ((n - 1) * pitch + size) / 2) * scale;
        const int first = std::clamp(int(std::lround(centre - length() / 2.0)), 0,
                                     std::max(0, pagePx - length()));
        for (int i = 0; i < n; ++i) spans[i] = {first + i * pitchPx, first + i * pitchPx + sizePx};
    } else {
        for (int i = 0; i < n; ++i) {
            const int begin = int(std::lround(distinct[i].first * scale));
            spans[i] = {
                begin,
                std::max(begin + 1,
                         int(std::lround((distinct[i].first + distinct[i].second) * scale)))};
        }
        for (int i = 0; i + 1 < n; ++i)
            if (spans[i].end >= spans[i + 1].begin && spans[i + 1].begin - 1 > spans[i].begin)
                spans[i].end = spans[i + 1].begin - 1;
    }
    std::vector<Span> out;
    for (const auto& cell : cells) {
        std::size_t i = 0;
        while (i + 1 < distinct.size() && distinct[i].first < cell.first - kSame) ++i;
        out.push_back({std::clamp(spans[i].begin, 0, pagePx), std::clamp(spans[i].end, 0, pagePx)});
    }
    return out;
}

// The pixels [begin, end) of span whose middles lie in [from, to), a part of length of the
// span's own length in mm.
Span PartOf(const Span& span, double length, double from, double to) {
    const int n = span.end - span.begin;
    Span part{span.end, span.begin};
    for (int i = 0; i < n; ++i) {
        const double middle = (i + 0.5) / n * length;
        if (middle < from || middle >= to) continue;
        part.begin = std::min(part.begin, span.begin + i);
        part.end = std::max(part.end, span.begin + i + 1);
    }
    return part;
}

// Marks the characters of one line as ink on pixel row `row`, only where the cell's Printed
// shade is (so the ink stays inside its label); left is the cell's first pixel column.
void InkLine(PixelPicture& pic, int left, int row, double sx, const InkLayout& ink,
             std::string_view text) {
    const int pad = std::max(0, ink.minColumns - int(text.size()));
    for (std::size_t j = 0; j < text.size(); ++j) {
        if (!IsInk(text[j])) continue;
        const double a = ink.left + (pad + double(j)) * ink.charWidth;
        const int p0 = left + int(std::floor(a * sx));
        // A character that ends on a pixel's edge leaves that pixel alone, rounding aside.
        const int p1 = left + int(std::ceil((a + ink.charWidth) * sx - 1e-9)) - 1;
        for (int p = std::max(p0, 0); p <= std::min(p1, pic.width - 1); ++p) {
            Shade& s = pic.pixels[std::size_t(row) * pic.width + p];
            if (s == Shade::Printed) s = Shade::Ink;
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
    g.states.assign(g.cells.size(), LabelState::Free);
    for (double y = (kHolePitch - kHoleSize) / 2; y < g.pageHeight; y += kHolePitch) {
        const double inset = (kHoleMargin - kHoleSize) / 2;
        g.holes.push_back({inset, y, kHoleSize, kHoleSize});
        g.holes.push_back({g.pageWidth - inset - kHoleSize, y, kHoleSize, kHoleSize});
    }
    g.ink.minColumns = 4;  // the printer right-aligns each line in at least 4 columns
    return g;
}

void MarkRun(StockGeometry& geometry, int first, int count) {
    const long size = long(geometry.cells.size());
    geometry.states.assign(geometry.cells.size(), LabelState::Free);
    const long begin = std::clamp(long(first) - 1, 0L, size);
    const long end = std::min(begin + std::max(count, 0), size);
    for (long i = 0; i < end; ++i)
        geometry.states[std::size_t(i)] = i < begin ? LabelState::Skipped : LabelState::Printed;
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
    const auto at = [&](int x, int y) -> Shade& {
        return pic.pixels[std::size_t(y) * pic.width + x];
    };

    for (int py = 0; py < ph; ++py) {
        const double y = (py + 0.5) / sy;
        for (int px = 0; px < pw; ++px) {
            const double x = (px + 0.5) / sx;
            const bool hole = std::any_of(geometry.holes.begin(), geometry.holes.end(),
                                          [&](const MmRect& h) { return Inside(h, x, y); });
            at(ox + px, oy + py) = hole ? Shade::Background : Shade::Paper;
        }
    }

    std::vector<std::pair<double, double>> across, down;
    for (const MmRect& cell : geometry.cells) {
        across.emplace_back(cell.x, cell.width);
        down.emplace_back(cell.y, cell.height);
    }
    const std::vector<Span> columns = AxisSpans(across, pw, sx), rows = AxisSpans(down, ph, sy);
    const auto stateOf = [&](std::size_t i) {
        return i < geometry.states.size() ? geometry.states[i] : LabelState::Free;
    };
    for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
        const LabelState state = stateOf(i);
        const Shade shade = state == LabelState::Printed   ? Shade::Printed
                            : state == LabelState::Skipped ? Shade::Skipped
                                                           : Shade::Free;
        for (int py = rows[i].begin; py < rows[i].end; ++py)
            for (int px = columns[i].begin; px < columns[i].end; ++px) at(ox + px, oy + py) = shade;
    }

    if (const std::optional<MmRect>& strip = geometry.strip) {
        for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
            if (stateOf(i) != LabelState::Printed) continue;
            const MmRect& cell = geometry.cells[i];
            const Span x = PartOf(columns[i], cell.width, strip->x, strip->x + strip->width);
            const Span y = PartOf(rows[i], cell.height, strip->y, strip->y + strip->height);
            const bool whole = x.begin == columns[i].begin && x.end == columns[i].end &&
                               y.begin == rows[i].begin && y.end == rows[i].end;
            if (whole) continue;
            for (int py = y.begin; py < y.end; ++py)
                for (int px = x.begin; px < x.end; ++px) at(ox + px, oy + py) = Shade::Code;
        }
    }

    const InkLayout& ink = geometry.ink;
    if (ink.lineHeight * sy < 1) return pic;  // lines would merge into a solid block
    for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
        if (stateOf(i) != LabelState::Printed) continue;
        const MmRect& cell = geometry.cells[i];
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const double y = ink.top + (l + 0.5) * ink.lineHeight;
            if (y >= cell.height) break;
            const int row = rows[i].begin + int(std::floor(y * sy));
            if (row >= rows[i].end) break;
            InkLine(pic, ox + columns[i].begin, oy + row, sx, ink, lines[l]);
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

    // The key: how many labels of the picture each state has, beside its colour, two columns
    // right of the page and centred on its rows, where all of it fits. A lone label needs none.
    if (geometry.cells.size() < 2) return;
    int pageEnd = -1;
    for (int px = 0; px < pic.width; ++px)
        for (int py = 0; py < pic.height; ++py)
            if (pic.At(px, py) != Shade::Background) pageEnd = px;
    std::array<std::size_t, 3> counts{};  // by LabelState
    for (std::size_t i = 0; i < geometry.cells.size(); ++i)
        ++counts[std::size_t(i < geometry.states.size() ? geometry.states[i] : LabelState::Free)];
    constexpr std::tuple<LabelState, Shade, std::string_view> kKey[] = {
        {LabelState::Skipped, Shade::Skipped, " skipped"},
        {LabelState::Printed, Shade::Printed, " printed now"},
        {LabelState::Free, Shade::Free, " free"}};
    std::vector<std::pair<Shade, std::string>> key;
    for (const auto& [state, shade, word] : kKey)
        if (const std::size_t n = counts[std::size_t(state)])
            key.emplace_back(shade, std::to_string(n) + std::string(word));
    if (std::find(pic.pixels.begin(), pic.pixels.end(), Shade::Code) != pic.pixels.end())
        key.emplace_back(Shade::Code, "barcode");
    std::size_t width = 0;
    for (const auto& entry : key)
        width = std::max(width, 3 + entry.second.size());  // a swatch and a space first
    const int keyX = x1 + pageEnd + 3, keyY = y1 + (y2 - y1 + 1 - int(key.size())) / 2;
    if (pageEnd < 0 || keyX + int(width) - 1 > x2 || y2 - y1 + 1 < int(key.size())) return;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int c = colour(key[i].first), y = keyY + int(i);
        for (int x = 0; x < 2; ++x) screen.At(keyX + x, y) = HalfBlockCell(c, 0);
        for (std::size_t j = 0; j < key[i].second.size(); ++j)
            screen.At(keyX + 3 + int(j), y) = {uint8_t(key[i].second[j]), con::MakeAttr(7, 0)};
    }
}

}  // namespace ui
