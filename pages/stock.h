// What labels are printed on: continuous stock (raw text, as on a tractor feed), a sheet of
// labels named by its template, or a roll of labels of one size, one page per label.
#pragma once

#include <string>
#include <string_view>

#include "pages/templates.h"
#include "platform/process/error.h"

namespace pages {

struct PageStock {
    enum class Kind { Continuous, Sheet, Roll };
    Kind kind = Kind::Continuous;
    std::string sheet;                         // Sheet: the template's "Brand Part"
    double rollWidthMm = 0, rollHeightMm = 0;  // Roll
};

// The roll's label sizes that are taken, in mm.
constexpr double kMinRollMm = 5, kMaxRollMm = 1000;

// "continuous", "sheet:TEMPLATE" (the name may be in quotes) or "roll:WxH" in mm; the error
// says what is wrong and how to write it.
platform::Result<PageStock> ParseStock(std::string_view text);

// The roll as a template of one label per page, its text 2 mm inside the edge where the
// label is large enough for that.
Template RollTemplate(double widthMm, double heightMm);

// The template a page stock prints on: the named sheet or the roll; an error for a sheet that
// is not known (naming the closest ones) or whose labels are not rectangles.
platform::Result<Template> StockTemplate(const PageStock& stock, const TemplateSet& set);

}  // namespace pages
