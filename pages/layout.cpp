/*
 * Works out where each label lands on a page, in points. ParseOffset turns text into a Placement
 * in mm; PageLayout::Make shifts the cells of a template's grids by it, sorts them into reading
 * order and checks the first label against their number. The alignment parsers compare with the
 * very words that AlignName and VAlignName give, so a word changed there changes what is accepted.
 */
#include "pages/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

namespace pages {

platform::Result<Placement> ParseOffset(std::string_view text) {
    auto xy = ParseNumberPair(text, ",");
    const std::string shown = platform::Quoted(text, platform::Plain::InQuotes);
    if (!xy) return platform::Refusal("offset " + shown + " is not X,Y in mm, e.g. 1.5,-2");
    // The limit holds for each axis alone, and exactly 100 mm still passes.
    if (std::abs(xy->first) > 100 || std::abs(xy->second) > 100)
        return platform::Refusal("offset " + shown + " is more than 100 mm");
    // The text carries no starting label, so first keeps its default of 1.
    Placement p;
    p.offsetXMm = xy->first;
    p.offsetYMm = xy->second;
    return p;
}

std::optional<Align> AlignOfName(std::string_view name) {
    // This spelling is only read: AlignName gives back "centre".
    if (platform::EqualsIgnoringCase(name, "center")) return Align::Centre;
    for (Align align : {Align::Left, Align::Centre, Align::Right})
        if (platform::EqualsIgnoringCase(name, AlignName(align))) return align;
    return std::nullopt;
}

std::optional<VAlign> VAlignOfName(std::string_view name) {
    for (VAlign valign : {VAlign::Top, VAlign::Middle, VAlign::Bottom})
        if (platform::EqualsIgnoringCase(name, VAlignName(valign))) return valign;
    return std::nullopt;
}

std::string_view AlignName(Align align) {
    switch (align) {
        case Align::Centre:
            return "centre";
        case Align::Right:
            return "right";
        case Align::Left:
            break;
    }
    return "left";
}

std::string_view VAlignName(VAlign valign) {
    switch (valign) {
        case VAlign::Middle:
            return "middle";
        case VAlign::Bottom:
            return "bottom";
        case VAlign::Top:
            break;
    }
    return "top";
}

platform::Result<PageLayout> PageLayout::Make(const Template& t, const Placement& placement) {
    PageLayout layout;
    const double ox = placement.offsetXMm * kPointsPerMm, oy = placement.offsetYMm * kPointsPerMm;
    for (const Layout& l : t.layouts)
        for (int iy = 0; iy < l.ny; ++iy)
            for (int ix = 0; ix < l.nx; ++ix)
                layout.cells_.push_back(
                    {l.x0 + ix * l.dx + ox, l.y0 + iy * l.dy + oy, t.labelWidth, t.labelHeight});
    // Reading order over every grid: by rows (cells less than half a point apart share one),
    // then left to right.
    std::stable_sort(layout.cells_.begin(), layout.cells_.end(), [](const Rect& a, const Rect& b) {
        if (std::abs(a.y - b.y) >= 0.5) return a.y < b.y;
        return a.x < b.x;
    });
    // SlotOf divides by the number of cells, so a layout without cells must not get out of here.
    if (layout.cells_.empty()) return platform::Refusal(t.Name() + " has no labels");
    if (placement.first < 1 || placement.first > layout.CellsPerPage())
        return platform::Refusal("the first label must be 1 to " +
                                 std::to_string(layout.CellsPerPage()) + " on " + t.Name() +
                                 ", not " + std::to_string(placement.first));
    // Counted from 1, while SlotOf counts from 0: with 21 cells and first 5, label 0 goes to cell
    // 4 of page 0, and label 17 (17 + 5 - 1 = 21) to cell 0 of page 1.
    layout.first_ = placement.first;
    return layout;
}

}  // namespace pages
