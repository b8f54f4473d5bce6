// Where each label of a job goes: the cells of a page in reading order, the job's first cell
// on a partly used sheet, and the printer's offset.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/templates.h"
#include "platform/process/error.h"

namespace pages {

struct Placement {
    int first = 1;                        // the job starts on this label of the first page
    double offsetXMm = 0, offsetYMm = 0;  // +X right, +Y down
};

// "X,Y" in mm (e.g. "1.5,-2"), or the error.
platform::Result<Placement> ParseOffset(std::string_view text);

// Where a label's lines sit in its text box: each line across it, the block of lines down it.
enum class Align { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };

// How every label's text is set: the font's size and the lines' place.
struct TextPlace {
    double fontSize = 0;  // points; 0: the largest at which the job's lines fit
    Align align = Align::Left;
    VAlign valign = VAlign::Top;
};

// The sizes a fixed font size may take, in points.
constexpr double kLeastFixedSize = 6, kMostFixedSize = 72;

// "left", "centre" (or "center"), "right"; "top", "middle", "bottom": in any case.
std::optional<Align> AlignOfName(std::string_view name);
std::optional<VAlign> VAlignOfName(std::string_view name);
std::string_view AlignName(Align align);
std::string_view VAlignName(VAlign valign);

class PageLayout {
public:
    // The layout, or an error when first is not a label of the page.
    static platform::Result<PageLayout> Make(const Template& t, const Placement& placement);

    // Every label of a page, offset applied, across then down over all the template's grids.
    const std::vector<Rect>& Cells() const { return cells_; }
    long CellsPerPage() const { return static_cast<long>(cells_.size()); }

    // The page (from 0) and cell of the job's label number index (from 0).
    struct Slot {
        long page;
        long cell;
    };
    Slot SlotOf(long index) const {
        long n = index + first_ - 1;
        return {n / CellsPerPage(), n % CellsPerPage()};
    }
    // The pages that count labels fill.
    long PagesFor(long count) const { return count <= 0 ? 0 : SlotOf(count - 1).page + 1; }

private:
    std::vector<Rect> cells_;
    long first_ = 1;
};

}  // namespace pages
