/*
 * Turns the stock a user types into a PageStock, and a PageStock into the Template that pages are
 * laid out on. ParseStock checks the form and a roll's range but not whether a sheet exists;
 * StockTemplate finds that out by looking the name up in the set. A roll becomes a template with
 * one label per page, so rolls and sheets come out as the same type.
 */
#include "pages/stock.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

namespace pages {

namespace {

constexpr const char* kStockForms = "use continuous, sheet:TEMPLATE or roll:WxH (in mm)";

// The casts matter: std::isspace is undefined for a negative char, which bytes of UTF-8 text can
// be.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A typed stock as a message shows it, in double quotes.
std::string Shown(std::string_view text) {
    return platform::Quoted(text, platform::Plain::InQuotes);
}

}  // namespace

platform::Result<PageStock> ParseStock(std::string_view text) {
    text = Trim(text);
    PageStock stock;
    if (FoldName(text) == "continuous") return stock;
    if (platform::StartsWithIgnoringCase(text, "sheet:")) {
        std::string_view name = Trim(text.substr(6));
        // Only a matching pair of quotes is taken off, and the length check keeps a lone quote
        // from counting as both ends. Blanks inside the quotes go too.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
            name.back() == name.front())
            name = Trim(name.substr(1, name.size() - 2));
        if (name.empty())
            return platform::Refusal(
                "sheet: needs a template's brand and part, e.g. 'sheet:Avery L7160'");
        stock.kind = PageStock::Kind::Sheet;
        stock.sheet = std::string(name);
        return stock;
    }
    if (platform::StartsWithIgnoringCase(text, "roll:")) {
        std::string_view size = Trim(text.substr(5));
        auto wh = ParseNumberPair(size, "xX");
        if (!wh)
            return platform::Refusal("roll size " + Shown(size) +
                                     " is not WxH in mm, e.g. roll:89x28");
        // Both limits are allowed. The range test is negated so that a NaN would be refused as
        // well.
        for (double side : {wh->first, wh->second})
            if (!(side >= kMinRollMm && side <= kMaxRollMm)) {
                std::ostringstream error;
                error << "roll size " << Shown(size) << ": each side must be " << kMinRollMm
                      << " to " << kMaxRollMm << " mm";
                return platform::Refusal(error.str());
            }
        stock.kind = PageStock::Kind::Roll;
        stock.rollWidthMm = wh->first;
        stock.rollHeightMm = wh->second;
        return stock;
    }
    return platform::Refusal("unknown stock " + Shown(text) + ": " + kStockForms);
}

// Page and label are the same size, in points. For 89x28 a tenth of the shorter side is 2.8 mm, so
// the margin is 2 mm and the text box 85 by 24 mm; for 50x15 it is 1.5 mm.
Template RollTemplate(double widthMm, double heightMm) {
    Template t;
    std::ostringstream part;
    part << widthMm << "x" << heightMm;
    t.brand = "Roll";
    t.part = part.str();
    t.description = "Roll of labels";
    t.paper = "Other";
    t.pageWidth = t.labelWidth = widthMm * kPointsPerMm;
    t.pageHeight = t.labelHeight = heightMm * kPointsPerMm;
    // A thermal head does not print to the very edge; small labels keep a proportional margin.
    const double margin = std::min(2 * kPointsPerMm, std::min(t.labelWidth, t.labelHeight) / 10);
    t.textBox = {margin, margin, t.labelWidth - 2 * margin, t.labelHeight - 2 * margin};
    t.layouts.push_back({1, 1, 0, 0, 0, 0});
    return t;
}

platform::Result<Template> StockTemplate(const PageStock& stock, const TemplateSet& set) {
    switch (stock.kind) {
        case PageStock::Kind::Continuous:
            return platform::Refusal("continuous stock has no pages");
        case PageStock::Kind::Roll:
            return RollTemplate(stock.rollWidthMm, stock.rollHeightMm);
        case PageStock::Kind::Sheet:
            break;
    }
    auto found = set.Lookup(stock.sheet);
    if (!found) return found.Error();
    // A reference into the set; the return below copies it, so the caller's template does not
    // depend on the set.
    const Template& t = *found.Value();
    if (std::string shape = UnsupportedShapeName(t.shape); !shape.empty())
        return platform::Refusal(t.Name() + ": " + shape +
                                 " labels are not supported (rectangles only)");
    return t;
}

}  // namespace pages
