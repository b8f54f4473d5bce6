// Where each label of a job goes: the cells of a page in reading order, the job's first cell
// on a partly used sheet, and the printer's offset.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pages/templates.h"

namespace pages {

struct Placement {
    int first = 1;                        // the job starts on this label of the first page
    double offsetXMm = 0, offsetYMm = 0;  // +X right, +Y down
};

// "X,Y" in mm (e.g. "1.5,-2"), or the error.
std::variant<Placement, std::string> ParseOffset(std::string_view text);

class PageLayout {
public:
    // The layout, or an error when first is not a label of the page.
    static std::variant<PageLayout, std::string> Make(const Template& t,
                                                      const Placement& placement);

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
