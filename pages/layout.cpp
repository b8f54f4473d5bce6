#include "pages/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace pages {

namespace {

std::optional<double> Number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::variant<Placement, std::string> ParseOffset(std::string_view text) {
    std::size_t comma = text.find(',');
    std::optional<double> x, y;
    if (comma != std::string_view::npos) {
        x = Number(text.substr(0, comma));
        y = Number(text.substr(comma + 1));
    }
    if (!x || !y)
        return "offset \"" + std::string(text) + "\" is not X,Y in mm, e.g. 1.5,-2";
    if (std::abs(*x) > 100 || std::abs(*y) > 100)
        return "offset \"" + std::string(text) + "\" is more than 100 mm";
    Placement p;
    p.offsetXMm = *x;
    p.offsetYMm = *y;
    return p;
}

std::variant<PageLayout, std::string> PageLayout::Make(const Template& t, const Placement& placement) {
    PageLayout layout;
    const double ox = placement.offsetXMm * kPointsPerMm, oy = placement.offsetYMm * kPointsPerMm;
    for (const Layout& l : t.layouts)
        for (int iy = 0; iy < l.ny; ++iy)
            for (int ix = 0; ix < l.nx; ++ix)
                layout.cells_.push_back({l.x0 + ix * l.dx + ox, l.y0 + iy * l.dy + oy,
                                         t.labelWidth, t.labelHeight});
    // Reading order over every grid: by rows (cells less than half a point apart share one),
    // then left to right.
    std::stable_sort(layout.cells_.begin(), layout.cells_.end(), [](const Rect& a, const Rect& b) {
        if (std::abs(a.y - b.y) >= 0.5) return a.y < b.y;
        return a.x < b.x;
    });
    if (layout.cells_.empty()) return t.Name() + " has no labels";
    if (placement.first < 1 || placement.first > layout.CellsPerPage())
        return "the first label must be 1 to " + std::to_string(layout.CellsPerPage()) + " on " +
               t.Name() + ", not " + std::to_string(placement.first);
    layout.first_ = placement.first;
    return layout;
}

}  // namespace pages
