// Label sheet templates: the label's size and shape, where its text may go, and the grids of
// labels on the sheet; read from the template files that label programs share (XML), with a
// few common sheets built in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/error.h"

namespace pages {

// Every length in pages/ is in points (1/72 inch), the unit of PDF pages.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPointsPerInch = 72.0;

// Where the database of label programs lives on Debian (package glabels-data).
inline constexpr const char* kTemplateDatabaseDir = "/usr/share/libglabels-3.0/templates";

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// The most labels a sheet holds: the template files' sheets hold a few hundred at most.
inline constexpr int kMaxLabelsPerSheet = 10000;

// One grid of labels: nx across, ny down, the first at (x0, y0), the next dx right, dy down.
struct Layout {
    int nx = 1, ny = 1;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
};

enum class Shape { Rectangle, Round, Ellipse, Cd };

// Where a template was read: built into the program, the database, the user's own file.
enum class Source { BuiltIn, Database, UserFile };

struct Template {
    std::string brand, part, description;
    std::string paper;  // "A4", "US-Letter", ... or "Other"
    double pageWidth = 0, pageHeight = 0;
    Shape shape = Shape::Rectangle;
    double labelWidth = 0, labelHeight = 0, round = 0;
    Rect textBox;  // inside the label, from its top left corner
    std::vector<Layout> layouts;
    Source source = Source::BuiltIn;

    std::string Name() const { return brand + " " + part; }
    // Of every layout, at most kMaxLabelsPerSheet (a template file's sheet holds no more).
    int LabelsPerSheet() const;
};

// The length of a template file ("181.4" in points, or with pt, in, mm, cm or pc), in points.
std::optional<double> ParseLength(std::string_view text);

// Two decimal numbers with one of separators between them ("89x28", "1.5,-2"); blanks around
// each and a + sign are allowed.
std::optional<std::pair<double, double>> ParseNumberPair(std::string_view text,
                                                         std::string_view separators);

// The name of a shape that cannot be printed on ("round", "CD", "ellipse"); empty for a rectangle.
std::string UnsupportedShapeName(Shape shape);

// One line of the sheet listing.
struct SheetListing {
    std::string brand, part, paper;  // paper: its name, or "WxH mm" for another size
    std::string labelSize;           // "63.5x38.1 mm"
    std::string grid;                // across x down: "3x7", or "2x1+1x2" for several grids
    int labelsPerSheet = 0;
    std::string description;
    std::string unsupportedShape;  // "round", "CD" or "ellipse": not printed on
    Source source = Source::BuiltIn;
};

// All templates known to a run: the built-ins, then the database, then the user's file, each
// replacing a sheet of the same name from before.
class TemplateSet {
public:
    struct Sources {
        std::filesystem::path databaseDir = kTemplateDatabaseDir;  // empty or missing: none
        std::filesystem::path userFile;                            // empty or missing: none
    };
    // The set and what was wrong in the files read ("FILE:ROW: what"); a broken template is
    // left out, the others are kept.
    struct Loaded;
    static Loaded Load(const Sources& sources);
    // Only the built-in sheets.
    static TemplateSet BuiltIn();

    // The sheet named "Brand Part" (letter case and runs of blanks ignored). The answer points
    // into the set, so a set about to go is not asked.
    const Template* Find(std::string_view name) const&;
    const Template* Find(std::string_view name) const&& = delete;
    // The sheets whose part alone is part (letter case and runs of blanks ignored), by name.
    std::vector<const Template*> WithPart(std::string_view part) const&;
    std::vector<const Template*> WithPart(std::string_view part) const&& = delete;
    // The names closest to a name that was not found, best first.
    std::vector<std::string> Closest(std::string_view name, std::size_t count = 3) const;
    // The sheet named "Brand Part", or by its part alone where one brand has that part; else
    // the error naming the sheets of that part, or the closest ones.
    platform::Result<const Template*> Lookup(std::string_view name) const&;
    platform::Result<const Template*> Lookup(std::string_view name) const&& = delete;
    // Every sheet whose brand, part, paper or description holds word (any case), by name.
    std::vector<SheetListing> List(std::string_view word = {}) const;

    std::size_t Size() const { return templates_.size(); }

private:
    // Keyed by the folded name, so that lookups ignore letter case.
    std::map<std::string, Template> templates_;
    friend class TemplateReader;
};

struct TemplateSet::Loaded {
    TemplateSet set;
    platform::Faults problems;
};

// The folded form of a sheet name: lower case, single blanks, none at the ends.
std::string FoldName(std::string_view name);

}  // namespace pages
