/*
 * Builds the set of label sheets and answers lookups in it. Sheets come from the built-in table,
 * then the database folder's files, then the user's file, and a later one replaces an earlier one
 * of the same name. TemplateReader gathers them in two maps, whole sheets and aliases, and its
 * Finish turns the aliases into full templates once everything is read. Names are compared in the
 * form FoldName gives them, and lengths are converted to points as they are read. A bad entry in a
 * file is reported and left out while the rest still loads.
 */
#include "pages/templates.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

#include <pugixml.hpp>

#include "platform/files/filegroup.h"
#include "platform/files/hoststream.h"
#include "platform/text/ascii.h"
#include "platform/text/editdistance.h"
#include "platform/text/shellquote.h"

namespace pages {

namespace {

// A template's name or attribute as a message shows it: the files are UTF-8.
std::string Shown(std::string_view text, platform::Plain plain = platform::Plain::Bare) {
    return platform::Quoted(text, plain, platform::From::Utf8);
}

constexpr double kA4Width = 210 * kPointsPerMm, kA4Height = 297 * kPointsPerMm;
constexpr double kLetterWidth = 8.5 * kPointsPerInch, kLetterHeight = 11 * kPointsPerInch;
// The database's largest file is a few hundred KiB.
constexpr std::size_t kMaxTemplateFile = 64 * 1024 * 1024;

using platform::AsciiLower;
using platform::EditDistance;

// One built-in sheet, its lengths in the unit given (mm or inches).
struct BuiltInSheet {
    const char* part;
    const char* description;
    bool letter;  // US Letter, lengths in inches; else A4, lengths in mm
    double width, height, round, margin;
    int nx, ny;
    double x0, y0, dx, dy;
};

// The sheets' published sizes: label, corner, first label's corner and the pitch across and down.
constexpr BuiltInSheet kBuiltInSheets[] = {
    {"5160", "Address labels", true, 2.625, 1, 0.0625, 0.0625, 3, 10, 0.1875, 0.5, 2.75, 1},
    {"5161", "Address labels", true, 4, 1, 0.0625, 0.0625, 2, 10, 0.15625, 0.5, 4.1875, 1},
    {"5162", "Address labels", true, 4, 4.0 / 3, 0.0625, 0.0625, 2, 7, 0.15625, 5.0 / 6, 4.1875,
     4.0 / 3},
    {"5163", "Shipping labels", true, 4, 2, 0.125, 0.125, 2, 5, 0.15625, 0.5, 4.1875, 2},
    {"L7160", "Mailing labels", false, 63.5, 38.1, 1.5, 1.8, 3, 7, 7.21, 15.15, 66.04, 38.1},
    {"L7161", "Mailing labels", false, 63.5, 46.6, 1.5, 1.8, 3, 6, 7.21, 8.7, 66.04, 46.6},
    {"L7162", "Mailing labels", false, 99.1, 33.9, 1.5, 1.8, 2, 8, 4.65, 12.9, 101.6, 33.9},
    {"L7163", "Mailing labels", false, 99.1, 38.1, 1.5, 1.8, 2, 7, 4.65, 15.15, 101.6, 38.1},
    {"L7173", "Shipping labels", false, 99.1, 57, 1.5, 1.8, 2, 5, 4.65, 6, 101.6, 57},
    {"3422", "Multipurpose labels", false, 70, 35, 0, 1.8, 3, 8, 0, 8.5, 70, 35},
};

// Scales a row's lengths by its one unit, so a row must not mix mm and inches. The margin comes
// off both sides: 63.5 by 38.1 mm with a margin of 1.8 leaves a text box of 59.9 by 34.5 mm.
Template FromBuiltIn(const BuiltInSheet& s) {
    const double unit = s.letter ? kPointsPerInch : kPointsPerMm;
    Template t;
    t.brand = "Avery";
    t.part = s.part;
    t.description = s.description;
    t.paper = s.letter ? "US-Letter" : "A4";
    t.pageWidth = s.letter ? kLetterWidth : kA4Width;
    t.pageHeight = s.letter ? kLetterHeight : kA4Height;
    t.labelWidth = s.width * unit;
    t.labelHeight = s.height * unit;
    t.round = s.round * unit;
    const double m = s.margin * unit;
    t.textBox = {m, m, t.labelWidth - 2 * m, t.labelHeight - 2 * m};
    t.layouts.push_back({s.nx, s.ny, s.x0 * unit, s.y0 * unit, s.dx * unit, s.dy * unit});
    return t;
}

// A length in mm to a tenth, as sheets are sold by ("63.5", "210", not "210.0").
std::string FormatMm(double points) {
    // Room for any double in fixed notation: the largest has 309 digits before the point, and a
    // sign, the point and one decimal come on top.
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, points / kPointsPerMm, std::chars_format::fixed, 1)
            .ptr;
    std::string out(text, end);
    if (out.ends_with(".0")) out.resize(out.size() - 2);
    return out;
}

}  // namespace

int Template::LabelsPerSheet() const {
    // Summed in 64 bits, since nx times ny can pass the range of int, and capped before it is
    // narrowed again.
    long long count = 0;
    for (const Layout& l : layouts) count += static_cast<long long>(l.nx) * l.ny;
    return static_cast<int>(std::min<long long>(count, kMaxLabelsPerSheet));
}

// A decimal number at the front of text ("-12.5"), read the same in every locale and by every
// C++ library; end is where it stops. Nothing when text does not start with one.
namespace {

// Reads as far as the number goes and leaves the rest to the caller: "-12.5mm" gives -12.5 with
// end at "mm". Digits are counted on both sides of the point, so ".5" and "5." are numbers but "-"
// and "." are not. When nothing is returned, end is left as it was.
std::optional<double> LeadingDecimal(std::string_view text, const char*& end) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    double value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (digits == 0) return std::nullopt;
    // An exponent as a program writes one ("3.9e-16"): only where digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead and i follows only if digits were found, so the "e" of "5em" stays in the
        // rest. The loop takes no more digits once the exponent reaches 400, which keeps the int
        // from overflowing.
        std::size_t j = i + 1;
        const bool down = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        int exponent = 0;
        const std::size_t first = j;
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9' && exponent < 400; ++j)
            exponent = exponent * 10 + (text[j] - '0');
        if (j > first) {
            value *= std::pow(10.0, down ? -exponent : exponent);
            i = j;
        }
    }
    end = text.data() + i;
    return negative ? -value : value;
}

}  // namespace

// A length in points; a number without a unit is already in points. The unit may be in any case
// but must follow the number directly: "63.5mm" is read, "63.5 mm" is not. Zero and negative
// lengths pass, so callers that need a positive one check for it themselves.
std::optional<double> ParseLength(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const char* end = nullptr;
    const std::optional<double> number = LeadingDecimal(text, end);
    if (!number) return std::nullopt;
    const double value = *number;
    // end points into text, so what lies between it and text's end is the unit.
    std::string unit = AsciiLower(std::string_view(end, text.data() + text.size() - end));
    static const std::pair<const char*, double> kUnits[] = {{"", 1},
                                                            {"pt", 1},
                                                            {"in", kPointsPerInch},
                                                            {"mm", kPointsPerMm},
                                                            {"cm", 10 * kPointsPerMm},
                                                            {"pc", 12}};
    for (const auto& [name, scale] : kUnits)
        if (unit == name) return value * scale;
    return std::nullopt;
}

// Splits at the first separator, and each half must be a number to its last character. With "xX",
// "89x28" gives 89 and 28, while "89x28x3" fails because "28x3" is not a number. Blanks around
// each half and a leading plus are allowed.
std::optional<std::pair<double, double>> ParseNumberPair(std::string_view text,
                                                         std::string_view separators) {
    auto number = [](std::string_view t) -> std::optional<double> {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        const char* end = nullptr;
        const std::optional<double> value = LeadingDecimal(t, end);
        // The finite check refuses a value such as "1e999", which LeadingDecimal returns as
        // infinity.
        if (!value || end != t.data() + t.size() || !std::isfinite(*value)) return std::nullopt;
        return value;
    };
    std::size_t at = text.find_first_of(separators);
    if (at == std::string_view::npos) return std::nullopt;
    auto a = number(text.substr(0, at)), b = number(text.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

// An empty name means the shape is supported, and callers test for just that. The return after the
// switch covers a value outside the enum.
std::string UnsupportedShapeName(Shape shape) {
    switch (shape) {
        case Shape::Rectangle:
            return {};
        case Shape::Round:
            return "round";
        case Shape::Ellipse:
            return "ellipse";
        case Shape::Cd:
            return "CD";
    }
    return {};
}

// The key under which sheets are stored and sought, so a change here must hold for both. Case is
// dropped, a run of spaces and tabs becomes one space, and blanks at either end go: "  Brand
// L7160 " becomes "brand l7160".
std::string FoldName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += AsciiLower(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Reads template files into a set: later files replace the sheets of earlier ones, and the
// aliases ("equiv") are resolved once every file is read, against the sheets that won.
class TemplateReader {
public:
    // The two papers the built-in sheets use are known from the start, so template files can name
    // them without a paper-sizes.xml. Keys are lower case, as ReadTemplate looks them up. The
    // faults go to the caller's list, which must outlive the reader.
    explicit TemplateReader(platform::Faults& problems) : problems_(problems) {
        papers_["a4"] = {kA4Width, kA4Height};
        papers_["us-letter"] = {kLetterWidth, kLetterHeight};
    }

    // Dropping an alias of the same name keeps each key in one of the two maps at most, so the
    // entry added last wins whichever kind it is.
    void Add(Template t) {
        std::string key = FoldName(t.Name());
        aliases_.erase(key);
        sheets_[key] = std::move(t);
    }

    // Paper names and sizes from the database's paper-sizes.xml.
    void ReadPapers(const std::filesystem::path& path) {
        // Papers must be read before the templates that use them, because ReadTemplate looks a
        // paper up at once. An entry without two positive lengths is passed over without a report,
        // and a known id takes the new size.
        std::string text;
        pugi::xml_document doc;
        if (!Parse(path, text, doc)) return;
        for (pugi::xml_node p : doc.child("Glabels-paper-sizes").children("Paper-size")) {
            auto w = ParseLength(p.attribute("width").value());
            auto h = ParseLength(p.attribute("height").value());
            if (w && h && *w > 0 && *h > 0)
                papers_[AsciiLower(p.attribute("id").value())] = {*w, *h};
        }
    }

    // The templates of one file; a file that is not a template file is reported, and so is one
    // that is not there unless it may be missing.
    void ReadTemplates(const std::filesystem::path& path, Source source,
                       bool mayBeMissing = false) {
        std::string text;
        pugi::xml_document doc;
        if (!Parse(path, text, doc, mayBeMissing)) return;
        pugi::xml_node root = doc.child("Glabels-templates");
        if (!root) {
            problems_.push_back(platform::Quoted(path.string()) + ":1: not a label template file");
            return;
        }
        for (pugi::xml_node node : root.children("Template")) ReadTemplate(path, node, source);
    }

    // Call it once, after the last file: it moves the sheets out of the reader. An alias whose
    // target cannot be found is reported and left out of the set.
    TemplateSet Finish() {
        TemplateSet set;
        for (const auto& [key, alias] : aliases_) {
            const Template* target = nullptr;
            // equiv holds a part only, taken to be of the alias's own brand: brand "B" with equiv
            // "5160" looks for "b 5160". An alias therefore cannot point to another brand's sheet.
            std::string next = FoldName(alias.brand + " " + alias.equiv);
            // Aliases of aliases are followed a few steps; a loop ends as not found.
            for (int step = 0; step < 8 && !target; ++step) {
                if (auto s = sheets_.find(next); s != sheets_.end()) {
                    target = &s->second;
                } else if (auto a = aliases_.find(next); a != aliases_.end()) {
                    next = FoldName(a->second.brand + " " + a->second.equiv);
                } else {
                    break;
                }
            }
            if (!target) {
                problems_.push_back(alias.where + ": " + Shown(alias.brand + " " + alias.part) +
                                    ": equiv " + Shown(alias.equiv, platform::Plain::InQuotes) +
                                    " is not a template");
                continue;
            }
            // The alias gets its own copy of the target's paper, shape, text box and layouts; only
            // brand, part and source are its own.
            Template t = *target;
            t.brand = alias.brand;
            t.part = alias.part;
            t.source = alias.source;
            set.templates_[key] = std::move(t);
        }
        // Must come after the aliases, since target points into sheets_ and a sheet already moved
        // from would give them an emptied template. No key clashes here, as none is in both maps.
        for (auto& [key, t] : sheets_) set.templates_.emplace(key, std::move(t));
        return set;
    }

private:
    // where is kept as text because an unknown equiv is noticed only in Finish, when lines_ no
    // longer describes the alias's file.
    struct Alias {
        std::string brand, part, equiv, where;
        Source source;
    };

    // Where each line of a file starts, so that an offset's line is found without counting
    // from the file's start each time.
    class Lines {
    public:
        void Index(const std::string& text) {
            starts_.assign(1, 0);
            for (std::size_t at = text.find('\n'); at != std::string::npos;
                 at = text.find('\n', at + 1))
                starts_.push_back(at + 1);
        }
        std::size_t Of(std::ptrdiff_t offset) const {
            const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0));
            return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                            starts_.begin());
        }

    private:
        std::vector<std::size_t> starts_;
    };

    // Reads and parses one file, reporting what goes wrong; on false the caller has nothing to
    // read. mayBeMissing silences only a file that does not exist, so one that cannot be read for
    // another reason is still reported.
    bool Parse(const std::filesystem::path& path, std::string& text, pugi::xml_document& doc,
               bool mayBeMissing = false) {
        auto read = dos::ReadRegularFile(path.string(), kMaxTemplateFile);
        if (!read) {
            if (!mayBeMissing || read.Error().code != ENOENT)
                problems_.push_back(platform::Quoted(path.string()) + ": " + read.Error().what);
            return false;
        }
        text = std::move(read.Value());
        // Indexed before parsing, so that a syntax error's offset can be given as a line. The
        // index is replaced with each file, so Where is right only for the one parsed last.
        lines_.Index(text);
        pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        if (!result) {
            problems_.push_back(Where(path, result.offset) + ": " + result.description());
            return false;
        }
        return true;
    }

    std::string Where(const std::filesystem::path& path, std::ptrdiff_t offset) const {
        return platform::Quoted(path.string()) + ":" + std::to_string(lines_.Of(offset));
    }

    // Checks one Template node from top to bottom and stores it only at the end. A sheet that
    // fails on the way is reported once, and an earlier sheet or alias of the same name stays in
    // place.
    void ReadTemplate(const std::filesystem::path& path, pugi::xml_node node, Source source) {
        const std::string where = Where(path, node.offset_debug());
        Template t;
        t.source = source;
        t.brand = node.attribute("brand").value();
        t.part = node.attribute("part").value();
        if (t.brand.empty() || t.part.empty()) {
            problems_.push_back(where + ": a template needs a brand and a part");
            return;
        }
        // Returns nothing, so that "return fail(...)" reports the fault and leaves ReadTemplate in
        // one statement.
        auto fail = [&](const std::string& what) {
            problems_.push_back(where + ": " + Shown(t.Name()) + ": " + what);
        };
        const std::string key = FoldName(t.Name());
        // A template with an equiv is only an alias, and its other content is not read. The target
        // is not looked for yet, since it may stand in a later file or be replaced by one. An
        // earlier sheet of this name gives way.
        if (std::string equiv = node.attribute("equiv").value(); !equiv.empty()) {
            sheets_.erase(key);
            aliases_[key] = {t.brand, t.part, equiv, where, source};
            return;
        }
        t.description = node.attribute("_description").value();
        if (t.description.empty()) t.description = node.attribute("description").value();

        t.paper = node.attribute("size").value();
        if (AsciiLower(t.paper) == "other") {
            auto w = ParseLength(node.attribute("width").value());
            auto h = ParseLength(node.attribute("height").value());
            if (!w || !h || *w <= 0 || *h <= 0) return fail("paper Other needs a width and height");
            t.pageWidth = *w;
            t.pageHeight = *h;
        } else if (auto p = papers_.find(AsciiLower(t.paper)); p != papers_.end()) {
            std::tie(t.pageWidth, t.pageHeight) = p->second;
        } else {
            return fail("unknown paper " + Shown(t.paper, platform::Plain::InQuotes));
        }

        // The first child named Label-something decides the shape. Without one the node stays
        // null, its name is empty and the shape test below refuses it.
        pugi::xml_node label;
        for (pugi::xml_node child : node.children())
            if (std::string_view(child.name()).starts_with("Label-")) {
                label = child;
                break;
            }
        std::string_view kind = label.name();
        // Tells an attribute left out from one that cannot be read: an optional one left out is 0,
        // while a required one left out, or a bad value in either case, gives nothing.
        auto length = [&](const char* name, bool required) -> std::optional<double> {
            pugi::xml_attribute a = label.attribute(name);
            if (!a) return required ? std::nullopt : std::optional<double>(0);
            return ParseLength(a.value());
        };
        std::optional<double> w, h;
        if (kind == "Label-rectangle" || kind == "Label-ellipse") {
            t.shape = kind == "Label-rectangle" ? Shape::Rectangle : Shape::Ellipse;
            w = length("width", true);
            h = length("height", true);
            if (auto r = length("round", false)) t.round = *r;
        } else if (kind == "Label-round" || kind == "Label-cd") {
            t.shape = kind == "Label-round" ? Shape::Round : Shape::Cd;
            // A circle is held as its bounding square, so a radius of 20 mm gives a width and
            // height of 40 mm. Without a readable radius both stay empty and the size check below
            // fails.
            if (auto r = length("radius", true)) w = h = 2 * *r;
        } else {
            return fail("no label shape (Label-rectangle, Label-round, Label-ellipse, Label-cd)");
        }
        if (!w || !h || *w <= 0 || *h <= 0) return fail("the label needs a width and height");
        t.labelWidth = *w;
        t.labelHeight = *h;

        // The text box: a margin all round, or a rectangle of its own; neither leaves none.
        t.textBox = {0, 0, t.labelWidth, t.labelHeight};
        // When a label has both, the margin wins and the rectangle is not looked at.
        if (pugi::xml_node m = label.child("Markup-margin")) {
            auto size = ParseLength(m.attribute("size").value());
            if (!size || *size < 0) return fail("bad Markup-margin size");
            t.textBox = {*size, *size, t.labelWidth - 2 * *size, t.labelHeight - 2 * *size};
        } else if (pugi::xml_node r = label.child("Markup-rect")) {
            auto x = ParseLength(r.attribute("x1").value()),
                 y = ParseLength(r.attribute("y1").value());
            auto rw = ParseLength(r.attribute("w").value()),
                 rh = ParseLength(r.attribute("h").value());
            if (!x || !y || !rw || !rh) return fail("bad Markup-rect");
            t.textBox = {*x, *y, *rw, *rh};
        }
        // Guards both forms: a margin of half the label's height or more leaves a height of 0 or
        // less, and a rectangle may give such a size itself.
        if (t.textBox.width <= 0 || t.textBox.height <= 0) return fail("the margin leaves no room");

        long long labels = 0;  // on the sheet, of every layout so far
        for (pugi::xml_node l : label.children("Layout")) {
            Layout layout;
            // A missing or unreadable count becomes 0, which the check below refuses.
            layout.nx = l.attribute("nx").as_int(0);
            layout.ny = l.attribute("ny").as_int(0);
            // A position or step left out, or left empty (the database has both), is 0.
            auto position = [&](const char* name) {
                std::string_view v = l.attribute(name).value();
                return v.empty() ? std::optional<double>(0) : ParseLength(v);
            };
            auto x0 = position("x0"), y0 = position("y0"), dx = position("dx"), dy = position("dy");
            if (layout.nx < 1 || layout.ny < 1 || !x0 || !y0 || !dx || !dy)
                return fail("bad Layout");
            // The limit is on the sum over the sheet's layouts, not on each one. The product is
            // taken in 64 bits because two large ints would overflow, and the loop ends at the
            // first layout that passes the limit, so the sum stays small.
            labels += static_cast<long long>(layout.nx) * layout.ny;
            if (labels > kMaxLabelsPerSheet) {
                problems_.push_back(Where(path, l.offset_debug()) + ": " + Shown(t.Name()) + ": " +
                                    "more than " + std::to_string(kMaxLabelsPerSheet) +
                                    " labels on a sheet (" + std::to_string(layout.nx) + " x " +
                                    std::to_string(layout.ny) + " in this Layout)");
                return;
            }
            layout.x0 = *x0;
            layout.y0 = *y0;
            layout.dx = *dx;
            layout.dy = *dy;
            t.layouts.push_back(layout);
        }
        if (t.layouts.empty()) return fail("no Layout");
        // From here the sheet counts, and it takes the place of an alias of the same name as in
        // Add.
        aliases_.erase(key);
        sheets_[key] = std::move(t);
    }

    platform::Faults& problems_;
    Lines lines_;  // of the file being read
    std::map<std::string, std::pair<double, double>> papers_;
    // Keyed by FoldName of brand and part, as aliases_ is; a key is never in both.
    std::map<std::string, Template> sheets_;
    std::map<std::string, Alias> aliases_;
};

// With no files and no aliases there is nothing to report, so the faults list is dropped.
TemplateSet TemplateSet::BuiltIn() {
    platform::Faults problems;
    TemplateReader reader(problems);
    for (const BuiltInSheet& s : kBuiltInSheets) reader.Add(FromBuiltIn(s));
    return reader.Finish();
}

// The order of the calls sets who wins: built-in sheets first, database files by name, the user's
// file last. An empty path in sources skips that step, and a user file that does not exist is no
// fault. Faults from reading and from Finish both land in loaded.problems.
TemplateSet::Loaded TemplateSet::Load(const Sources& sources) {
    Loaded loaded;
    TemplateReader reader(loaded.problems);
    for (const BuiltInSheet& s : kBuiltInSheets) reader.Add(FromBuiltIn(s));
    if (!sources.databaseDir.empty()) {
        const std::string dir = sources.databaseDir.string();
        auto names = dos::FolderNames(dir);  // a database that is not there: none
        std::vector<std::string> files;
        bool papers = false;
        for (const std::string& name : names ? names.Value() : std::vector<std::string>{}) {
            if (name.ends_with("-templates.xml")) files.push_back(name);
            papers = papers || name == "paper-sizes.xml";
        }
        std::sort(files.begin(), files.end());  // the same winner on every run
        // Read ahead of the template files wherever the folder lists it, so that they can name its
        // papers.
        if (papers) reader.ReadPapers(sources.databaseDir / "paper-sizes.xml");
        for (const auto& file : files)
            reader.ReadTemplates(sources.databaseDir / file, Source::Database);
    }
    if (!sources.userFile.empty()) reader.ReadTemplates(sources.userFile, Source::UserFile, true);
    loaded.set = reader.Finish();
    return loaded;
}

// Matches the whole "Brand Part" name only, folded; Lookup also takes a part alone. The pointer
// leads into the set and is good only as long as the set is.
const Template* TemplateSet::Find(std::string_view name) const& {
    auto it = templates_.find(FoldName(name));
    return it == templates_.end() ? nullptr : &it->second;
}

std::vector<const Template*> TemplateSet::WithPart(std::string_view part) const& {
    const std::string wanted = FoldName(part);
    std::vector<const Template*> found;
    for (const auto& [key, t] : templates_)
        if (FoldName(t.part) == wanted) found.push_back(&t);
    return found;
}

// Scores each sheet by the smaller of two edit distances, to its full key and to its part alone.
// For "L716O" the sheet "brand l7160" scores 1 by its part, where the full name would give 7.
std::vector<std::string> TemplateSet::Closest(std::string_view name, std::size_t count) const {
    const std::string wanted = FoldName(name);
    std::vector<std::pair<std::size_t, const Template*>> scored;
    for (const auto& [key, t] : templates_) {
        // A name missing its brand is as close as one with a slip in it.
        std::size_t d =
            std::min(EditDistance(wanted, key), EditDistance(wanted, AsciiLower(t.part)));
        scored.emplace_back(d, &t);
    }
    // A stable sort, so that sheets equally close keep the set's order and the suggestions do not
    // vary between runs.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scored.size() && i < count; ++i)
        names.push_back(scored[i].second->Name());
    return names;
}

// Tries the full name, then the name as a part alone, which is enough when just one sheet has it.
// A part shared by several is refused with their full names rather than picked from, and an
// unknown name is refused with the closest ones.
platform::Result<const Template*> TemplateSet::Lookup(std::string_view name) const& {
    if (const Template* t = Find(name)) return t;
    const std::vector<const Template*> ofPart = WithPart(name);
    if (ofPart.size() == 1) return ofPart.front();
    if (ofPart.size() > 1) {
        std::string error = platform::Quoted(name, platform::Plain::InQuotes) +
                            " is a part of more than one brand: ";
        for (std::size_t i = 0; i < ofPart.size(); ++i)
            error +=
                (i == 0 ? "" : ", ") +
                platform::Quoted(ofPart[i]->Name(), platform::Plain::Bare, platform::From::Utf8);
        return platform::Refusal(error + "; name the brand too");
    }
    std::string error = "unknown sheet " + platform::Quoted(name, platform::Plain::InQuotes);
    std::vector<std::string> closest = Closest(name);
    for (std::size_t i = 0; i < closest.size(); ++i)
        error += (i == 0 ? "; the closest are " : ", ") + Shown(closest[i]);
    return platform::Refusal(error);
}

// An empty word lists every sheet. Otherwise the word must occur, in any case, somewhere in the
// brand, part, paper and description joined by blanks, so it may span two of them. Shapes that
// cannot be printed are listed too, with unsupportedShape set.
std::vector<SheetListing> TemplateSet::List(std::string_view word) const {
    const std::string wanted = AsciiLower(word);
    std::vector<SheetListing> rows;
    for (const auto& [key, t] : templates_) {
        SheetListing row;
        row.brand = t.brand;
        row.part = t.part;
        row.paper = AsciiLower(t.paper) == "other"
                        ? FormatMm(t.pageWidth) + "x" + FormatMm(t.pageHeight) + " mm"
                        : t.paper;
        row.labelSize = FormatMm(t.labelWidth) + "x" + FormatMm(t.labelHeight) + " mm";
        // Several layouts are joined by a plus: a grid of 2 by 5 and one of 1 by 3 show as
        // "2x5+1x3".
        for (const Layout& l : t.layouts)
            row.grid +=
                (row.grid.empty() ? "" : "+") + std::to_string(l.nx) + "x" + std::to_string(l.ny);
        row.labelsPerSheet = t.LabelsPerSheet();
        row.description = t.description;
        row.unsupportedShape = UnsupportedShapeName(t.shape);
        row.source = t.source;
        // Made from the row's text as shown, so a sheet on paper Other is found by its size, and
        // made before the row is moved into the list.
        std::string haystack =
            AsciiLower(row.brand + " " + row.part + " " + row.paper + " " + row.description);
        if (wanted.empty() || haystack.find(wanted) != std::string::npos)
            rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace pages
