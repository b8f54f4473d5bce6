#include "lists/labelrows.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "labels/labelfile.h"
#include "lists/codetemplate.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/text/cp437fallback.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

namespace lists {
namespace {

using platform::AsciiLower;

bool SameName(std::string_view a, std::string_view b) { return platform::EqualsIgnoringCase(a, b); }

// Only the space character is trimmed: a tab or a line break at either end stays part of the text.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The column's index in the header (names compared without letter case or surrounding spaces;
// an empty header cell names no column).
std::optional<std::size_t> FindColumn(const std::vector<std::string>& header,
                                      std::string_view name) {
    name = TrimSpaces(name);
    if (name.empty()) return std::nullopt;
    // The first match wins. HeaderProblems relies on this to spot a repeated name: looking up the
    // later column's own name gives back an earlier index.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (SameName(TrimSpaces(header[i]), name)) return i;
    return std::nullopt;
}

// The header's names as a message lists them: "Name, Street, Town" (empty cells left out).
std::string ColumnList(const std::vector<std::string>& header) {
    std::string list;
    for (const std::string& cell : header) {
        std::string_view name = TrimSpaces(cell);
        if (name.empty()) continue;
        if (!list.empty()) list += ", ";
        list += platform::Quoted(name, platform::Plain::Bare, platform::From::Utf8);
    }
    return list;
}

// Edits between two names without letter case (a swap of neighbours counts as one), so that
// "Nmae" is one from "Name".
std::size_t NameDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits that turn the first i characters of a into the first j of b.
    // The extra row and column stand for the empty prefix, which costs one edit for each character
    // of the other name.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]) ? 0 : 1;
            // The cheapest of three ways to get here: drop a character of a, insert one of b, or
            // put one in place of the other, which is free when they match.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap builds on the result from before both characters. For "Nmae" and "Name" at i
            // = j = 3 this gives d[1][1] + 1 = 1. Without it the distance would be 2, and
            // NearestColumn would turn the name down, since 2 * 3 is more than 4.
            if (i > 1 && j > 1 && AsciiLower(a[i - 1]) == AsciiLower(b[j - 2]) &&
                AsciiLower(a[i - 2]) == AsciiLower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The header's name nearest to a name it lacks, when one is close: at most one edit in three
// characters of the longer name.
std::optional<std::string> NearestColumn(const std::vector<std::string>& header,
                                         std::string_view name) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& cell : header) {
        std::string_view column = TrimSpaces(cell);
        if (column.empty()) continue;
        std::size_t distance = NameDistance(column, name);
        // Multiplying avoids the rounding of a division. With a longer name of 4 characters one
        // edit passes (3 <= 4) and two do not (6 > 4); names of one or two characters must match
        // exactly.
        if (distance * 3 > std::max(column.size(), name.size())) continue;
        // Only a smaller distance replaces the best so far, so of two equally near columns the
        // leftmost is suggested.
        if (!best || distance < bestDistance) {
            best = std::string(column);
            bestDistance = distance;
        }
    }
    return best;
}

// A list's cell or column name in a message, in double quotes and escaped as need be.
std::string Cell(std::string_view text) {
    return platform::Quoted(text, platform::Plain::InQuotes, platform::From::Utf8);
}

// The faults of the header: two columns of one name, a template's column that it lacks. Each is
// told once, since it would otherwise be the fault of every row.
platform::Faults HeaderProblems(std::string_view fileName, const CsvRecord& header,
                                const LineTemplates& templates) {
    platform::Faults problems;
    const std::string where = std::string(fileName) + ":" + std::to_string(header.number) + ": ";
    const auto& names = header.fields;
    // Each name's first column, by its folded name: one look-up per column.
    std::unordered_map<std::string, std::size_t> firstOf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view name = TrimSpaces(names[i]);
        if (name.empty()) continue;
        auto [first, fresh] = firstOf.emplace(AsciiLower(name), i);
        if (!fresh)
            problems.push_back(where + "columns " + std::to_string(first->second + 1) + " and " +
                               std::to_string(i + 1) + " have the same name (" +
                               Cell(TrimSpaces(names[first->second])) + ", " + Cell(name) + ")");
    }
    for (std::size_t line = 0; line < templates.size(); ++line) {
        if (!templates[line]) continue;
        for (const std::string& column : templates[line]->Columns()) {
            if (FindColumn(names, column)) continue;
            std::string text = where + "line " + std::to_string(line + 1) + ": no column " +
                               Cell(column) + " (columns: " + ColumnList(names);
            if (auto nearest = NearestColumn(names, column))
                text += "; did you mean " + Cell(*nearest) + "?";
            problems.push_back(text + ")");
        }
    }
    return problems;
}

// The row faults of a list, each different fault told for its first rows only: a list of a
// million rows with one fault in common gives a few lines, not a million.
class RowProblems {
public:
    static constexpr std::size_t kShown = 10;

    RowProblems(std::string_view fileName, platform::Faults& out)
        : fileName_(fileName), out_(out) {}

    void Add(std::size_t record, const std::string& what) {
        auto [it, fresh] = counts_.try_emplace(what, 0);
        if (fresh) order_.push_back(what);
        // The count goes up before the comparison, so rows 1 to 10 of a fault are written and row
        // 11 is only counted.
        if (++it->second <= kShown)
            out_.push_back(fileName_ + ":" + std::to_string(record) + ": " + what);
    }

    // One line for each fault of more rows than were shown: how many more have it.
    void Finish() {
        for (const std::string& what : order_) {
            std::size_t count = counts_[what];
            if (count <= kShown) continue;
            std::size_t more = count - kShown;
            out_.push_back(fileName_ + ": " + platform::Counted(more, "more row", "more rows") +
                           ": " + what);
        }
    }

private:
    std::string fileName_;
    platform::Faults& out_;
    std::map<std::string, std::size_t> counts_;
    std::vector<std::string> order_;
};

// A record may be shorter than the header (spreadsheets drop empty cells at the end): the
// missing fields are empty.
std::string_view FieldAt(const std::vector<std::string>& fields, std::size_t index) {
    // The result is a view into fields, so the record has to stay in place as long as a line built
    // from it is in use.
    return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
}

using platform::DecodeUtf8;

std::string Hex(unsigned value, int digits) {
    char buf[16];
    // digits is the least width, padded with zeros: Hex(10, 4) gives "000A". A 32-bit value has at
    // most 8 hex digits, which fit the buffer at the widths of 2 and 4 used here.
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// How a character is named in a message: itself when it is visible, else its code point.
std::string ShowCharacter(char32_t cp, std::string_view utf8) {
    // The ranges are the control characters below the space, DEL, and the second control block
    // from U+0080 to U+009F. Written raw, they would be invisible or could upset a terminal.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return "U+" + Hex(cp, 4);
    return platform::Quoted(utf8, platform::Plain::InQuotes, platform::From::Utf8);
}

// The columns of the four lines when no template is given: line1 to line4 when the header has
// any of them, else its first four columns other than "file" and "copies".
std::array<std::optional<std::size_t>, 4> DefaultColumns(const std::vector<std::string>& header) {
    std::array<std::optional<std::size_t>, 4> columns;
    bool named = false;
    for (int i = 0; i < 4; ++i) {
        columns[i] = FindColumn(header, "line" + std::to_string(i + 1));
        named = named || columns[i];
    }
    if (named) return columns;
    std::size_t next = 0;
    for (std::size_t i = 0; i < header.size() && next < 4; ++i) {
        std::string_view name = TrimSpaces(header[i]);
        if (!SameName(name, "file") && !SameName(name, "copies")) columns[next++] = i;
    }
    return columns;
}

}  // namespace

std::optional<int> ParseCopiesField(std::string_view text) {
    text = TrimSpaces(text);
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxCopies) return std::nullopt;
    return value;
}

platform::Result<LineTemplate> LineTemplate::Parse(std::string_view text) {
    LineTemplate result;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) result.pieces_.push_back({std::move(literal), false});
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            ++i;
        } else if (c == '}') {
            return platform::Refusal("a lone \"}\" (write \"}}\" for a brace)");
        } else if (c == '{') {
            std::size_t close = text.find_first_of("{}", i + 1);
            if (close == std::string_view::npos || text[close] != '}')
                return platform::Refusal("a \"{\" without its \"}\" (write \"{{\" for a brace)");
            if (close == i + 1) return platform::Refusal("\"{}\" names no column");
            flush();
            result.pieces_.push_back({std::string(text.substr(i + 1, close - i - 1)), true});
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return result;
}

LineTemplate::Expanded LineTemplate::Expand(const std::vector<std::string>& header,
                                            const std::vector<std::string>& fields) const {
    Expanded out;
    for (const auto& piece : pieces_) {
        if (!piece.column) {
            out.text += piece.text;
            continue;
        }
        auto index = FindColumn(header, piece.text);
        // Only the first missing name is kept, and the rest of the line is still built without
        // that value. Row does not read missingColumn, because Header has already refused such a
        // list.
        if (!index) {
            if (!out.missingColumn) out.missingColumn = piece.text;
            continue;
        }
        out.text += FieldAt(fields, *index);
    }
    return out;
}

platform::Result<std::string> Utf8ToCp437(std::string_view utf8) {
    std::string out;
    while (!utf8.empty()) {
        auto decoded = DecodeUtf8(utf8);
        if (!decoded)
            return platform::Refusal("byte 0x" + Hex(static_cast<unsigned char>(utf8[0]), 2) +
                                     " is not UTF-8");
        auto [cp, len] = *decoded;
        int byte = cp == 0 ? -1 : platform::cp437::FromCodePoint(cp);
        if (byte < 0)
            return platform::Refusal(ShowCharacter(cp, utf8.substr(0, len)) +
                                     " has no character in the label set");
        out += static_cast<char>(byte);
        utf8.remove_prefix(len);
    }
    return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += platform::cp437::Utf8(static_cast<unsigned char>(c));
    return out;
}

std::vector<LineTemplate::Part> LineTemplate::Resolve(
    const std::vector<std::string>& header) const {
    std::vector<Part> parts;
    for (const auto& piece : pieces_)
        parts.push_back({piece.text, piece.column,
                         piece.column ? FindColumn(header, piece.text) : std::nullopt});
    return parts;
}

std::vector<std::string> LineTemplate::Columns() const {
    std::vector<std::string> names;
    for (const auto& piece : pieces_)
        if (piece.column) names.push_back(piece.text);
    return names;
}

namespace {

// A label line and the column it came from (none: a template's literal text, or more than one
// column). Every line holds one cell or one template's text, or a part of it between its line
// breaks.
struct Piece {
    std::string_view text;
    std::optional<std::size_t> column;
};

bool Blank(const Piece& line) { return line.text.find_first_not_of(' ') == std::string_view::npos; }

bool HasBreak(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

// Splits a piece at its line breaks (CR LF, LF or CR) into lines, appended to lines.
void SplitLines(Piece piece, std::vector<Piece>& lines) {
    std::string_view& text = piece.text;
    if (!HasBreak(text)) {
        lines.push_back(piece);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back({text.substr(0, i), piece.column});
        text.remove_prefix(i +
                           (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1));
        i = static_cast<std::size_t>(-1);
    }
    lines.push_back(piece);
}

// A line template resolved against the header: its literal texts and column indices, the
// columns it reads in order, and the column that names it in messages when it has one only.
struct ResolvedTemplate {
    std::vector<LineTemplate::Part> parts;
    std::vector<std::size_t> columns;
    std::optional<std::size_t> sole;

    // The line for a record, in out (cleared first).
    void Expand(const std::vector<std::string>& fields, std::string& out) const {
        out.clear();
        for (const LineTemplate::Part& part : parts) {
            if (!part.isColumn)
                out += part.literal;
            else if (part.column)
                out += FieldAt(fields, *part.column);
        }
    }
};

// The columns a row's line breaks came from, as a fault of too many lines starts:
// "column \"Address\": ", "columns \"Street\", \"Town\": " (nothing when none did).
std::string BreakColumns(const std::vector<std::string>& header,
                         const std::vector<std::size_t>& columns) {
    std::string text;
    for (std::size_t column : columns)
        text += (text.empty() ? "" : ", ") + Cell(TrimSpaces(header[column]));
    if (text.empty()) return text;
    return (columns.size() == 1 ? "column " : "columns ") + text + ": ";
}

}  // namespace

void NamedRows::Add(std::size_t record) {
    if (first.size() < RowProblems::kShown) first.push_back(record);
    ++count;
}

std::string RowsText(const NamedRows& rows) {
    std::string text = rows.count == 1 ? "row " : "rows ";
    for (std::size_t i = 0; i < rows.first.size(); ++i) {
        const bool last = i + 1 == rows.first.size() && rows.count == rows.first.size();
        text += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(rows.first[i]);
    }
    if (rows.count > rows.first.size())
        text += " and " + std::to_string(rows.count - rows.first.size()) + " more";
    return text;
}

struct RowLabeler::Columns {
    std::vector<std::string> header;
    bool anyTemplate = false;
    bool exact = false;  // the export's own columns: cell for line
    std::array<std::optional<std::size_t>, 4> lines;
    std::optional<std::size_t> copies, file;
    std::array<std::optional<ResolvedTemplate>, 4> templates;
    bool headerSeen = false, headerOk = false;
    std::optional<RowProblems> faults;
    // A row's working space, kept from row to row so that steady rows allocate nothing here.
    std::array<std::string, 4> expanded;  // the templates' texts, which the lines point into
    std::vector<Piece> split;             // the lines a row's cells and templates make
};

RowLabeler::RowLabeler(std::string_view fileName, const LineTemplates& templates, bool wantCopies,
                       RowRules rules, platform::Faults& problems)
    : fileName_(platform::Quoted(fileName)),
      templates_(templates),
      wantCopies_(wantCopies),
      rules_(rules),
      problems_(problems),
      converter_({rules.strict, rules.cut}),
      columns_(std::make_unique<Columns>()) {
    columns_->faults.emplace(fileName_, problems_);
}

// Defined here because the unique_ptr needs the complete Columns type to delete it.
RowLabeler::~RowLabeler() = default;

bool RowLabeler::Header(const CsvRecord& header) {
    std::vector<std::string> found = HeaderProblems(fileName_, header, templates_);
    if (rules_.code)
        for (const std::string& column : rules_.code->data.Columns()) {
            if (IsLineField(column) || FindColumn(header.fields, column)) continue;
            std::string text = fileName_ + ":" + std::to_string(header.number) + ": " +
                               rules_.code->shown + ": no column " + Cell(column) +
                               " (columns: " + ColumnList(header.fields);
            if (auto nearest = NearestColumn(header.fields, column))
                text += "; did you mean " + Cell(*nearest) + "?";
            found.push_back(text + ")");
        }
    columns_->headerSeen = true;
    if (!found.empty()) {
        problems_.insert(problems_.end(), found.begin(), found.end());
        return false;
    }
    Columns& c = *columns_;
    c.header = header.fields;
    c.anyTemplate = std::any_of(templates_.begin(), templates_.end(),
                                [](const auto& t) { return t.has_value(); });
    c.lines = DefaultColumns(c.header);
    c.exact = !c.anyTemplate;
    for (std::size_t i = 0; i < 4; ++i)
        c.exact = c.exact && c.lines[i] &&
                  SameName(TrimSpaces(c.header[*c.lines[i]]), "line" + std::to_string(i + 1));
    c.headerOk = true;
    c.copies = wantCopies_ ? FindColumn(c.header, "copies") : std::nullopt;
    c.file = FindColumn(c.header, "file");
    for (std::size_t i = 0; i < 4; ++i) {
        if (!templates_[i]) continue;
        ResolvedTemplate& t = c.templates[i].emplace();
        t.parts = templates_[i]->Resolve(c.header);
        std::size_t named = 0;
        for (const LineTemplate::Part& part : t.parts) {
            if (!part.isColumn) continue;
            ++named;
            if (part.column) t.columns.push_back(*part.column);
        }
        // A template of one column and nothing else names that column in messages.
        if (named == 1) t.sole = t.columns.empty() ? std::nullopt : std::optional(t.columns[0]);
    }
    return true;
}

const LabelRow* RowLabeler::Row(const CsvRecord& record) {
    Columns& c = *columns_;
    ++rows_;
    std::vector<std::string> faults;
    std::vector<Piece>& lines = c.split;
    lines.clear();
    // The columns whose cells hold line breaks, looked for only when a row has too many lines.
    auto brokenColumns = [&] {
        std::vector<std::size_t> broken;
        auto noteBreaks = [&](std::size_t column) {
            if (HasBreak(FieldAt(record.fields, column)) &&
                std::find(broken.begin(), broken.end(), column) == broken.end())
                broken.push_back(column);
        };
        for (std::size_t i = 0; i < 4; ++i) {
            if (c.anyTemplate && c.templates[i])
                for (std::size_t column : c.templates[i]->columns) noteBreaks(column);
            else if (!c.anyTemplate && c.lines[i])
                noteBreaks(*c.lines[i]);
        }
        return broken;
    };
    for (std::size_t i = 0; i < 4; ++i) {
        Piece piece;
        if (c.anyTemplate) {
            if (const auto& t = c.templates[i]) {
                t->Expand(record.fields, c.expanded[i]);
                std::optional<std::size_t> column = t->sole;
                if (column && c.expanded[i] != FieldAt(record.fields, *column)) column.reset();
                piece = {c.expanded[i], column};
            }
        } else if (c.lines[i]) {
            piece = {FieldAt(record.fields, *c.lines[i]), c.lines[i]};
        }
        if (c.exact)
            lines.push_back(piece);
        else
            SplitLines(piece, lines);
    }
    if (!c.exact && !rules_.keepEmptyLines)
        lines.erase(std::remove_if(lines.begin(), lines.end(), Blank), lines.end());
    if (lines.size() > 4)
        faults.push_back(BreakColumns(c.header, brokenColumns()) +
                         platform::Counted(lines.size(), "line") + ", at most 4 fit");

    LabelRow& row = row_;
    row.record = record.number;
    row.exact = c.exact;
    row.copies.reset();
    row.code.clear();
    for (std::string& text : row.lines) text.clear();
    std::size_t replaced = 0, cut = 0;
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
        const Piece& line = lines[i];
        // The column that names the line in messages.
        std::optional<std::size_t> sole;
        if (!line.text.empty()) sole = line.column;
        auto where = [&](std::optional<std::size_t> column) {
            std::string text;
            if (column) text = "column " + Cell(TrimSpaces(c.header[*column])) + ": ";
            return text + "line " + std::to_string(i + 1);
        };
        std::string& bytes = row.lines[i];
        if (!rules_.unicode && !rules_.asRead) {
            const Cp437Line made = converter_.Convert(line.text, c.exact, bytes);
            switch (made.fault) {
                case Cp437Line::Fault::None:
                    break;
                case Cp437Line::Fault::NotUtf8:
                    faults.push_back(where(line.column) + ": byte 0x" +
                                     Hex(static_cast<unsigned char>(made.character[0]), 2) +
                                     " is not UTF-8");
                    continue;
                case Cp437Line::Fault::NotInSet:
                    faults.push_back(where(line.column) + ": " +
                                     ShowCharacter(made.codePoint, made.character) +
                                     " has no character in the label set");
                    continue;
                case Cp437Line::Fault::TooLong:
                    faults.push_back(where(sole) + " has " +
                                     platform::Counted(made.length, "character") + ", at most " +
                                     std::to_string(labels::kLineSize) + " fit");
                    continue;
            }
            replaced += made.replaced;
            cut += made.cut ? 1 : 0;
            continue;
        }
        std::string_view text = line.text;
        if (rules_.asRead) {
            bool cut = false;
            const std::size_t valid = platform::Utf8Prefix(text, cut);
            bytes.assign(text.substr(0, valid));
            if (valid < text.size())
                faults.push_back(where(line.column) + ": byte 0x" +
                                 Hex(static_cast<unsigned char>(text[valid]), 2) + " is not UTF-8");
            continue;
        }
        bytes.clear();
        while (!text.empty()) {
            const std::size_t plain = PrintableAscii(text);
            bytes.append(text.data(), plain);
            text.remove_prefix(plain);
            if (text.empty()) break;
            auto decoded = DecodeUtf8(text);
            if (!decoded) {
                faults.push_back(where(line.column) + ": byte 0x" +
                                 Hex(static_cast<unsigned char>(text[0]), 2) + " is not UTF-8");
                break;
            }
            auto [cp, len] = *decoded;
            // A control character draws nothing on a page: it stands as a space.
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
                bytes += ' ';
            else
                bytes.append(text.data(), len);
            text.remove_prefix(len);
        }
    }
    if (c.copies) {
        std::string_view value = FieldAt(record.fields, *c.copies);
        if (!TrimSpaces(value).empty()) {
            row.copies = ParseCopiesField(value);
            if (!row.copies)
                faults.push_back("copies " + Cell(value) + " is not a number from 1 to " +
                                 std::to_string(kMaxCopies));
        }
    }
    if (c.file)
        row.file.emplace(FieldAt(record.fields, *c.file));
    else
        row.file.reset();
    if (faults.empty() && rules_.lines && *rules_.lines)
        if (platform::Result<void> fits = (*rules_.lines)(row.lines); !fits)
            faults.push_back(fits.Error().what);
    if (faults.empty() && rules_.code) {
        row.code = ExpandCode(rules_.code->data,
                              rules_.unicode ? row.lines
                                             : labels::UnicodeLines({row.lines[0], row.lines[1],
                                                                     row.lines[2], row.lines[3]}),
                              c.header, record.fields);
        if (platform::Result<void> fault = rules_.code->fault(row.code); !fault)
            faults.push_back(rules_.code->shown + ": " + fault.Error().what);
    }
    if (!faults.empty()) {
        for (const std::string& fault : faults) columns_->faults->Add(record.number, fault);
        return nullptr;
    }
    replaced_ += replaced;
    cut_ += cut;
    if (replaced > 0) replacedRows_.Add(record.number);
    if (cut > 0) cutRows_.Add(record.number);
    return &row;
}

// Call it once after the last row. The cases exclude each other: no header, a refused header that
// needs no further word, no rows, and otherwise the counts of repeated faults.
void RowLabeler::Finish() {
    if (!columns_->headerSeen) {
        problems_.push_back(fileName_ + ": an empty list (no header, no rows)");
        return;
    }
    if (!columns_->headerOk) return;
    if (rows_ == 0) {
        problems_.push_back(
            fileName_ + ": a header and no rows (columns: " + ColumnList(columns_->header) + ")");
        return;
    }
    columns_->faults->Finish();
}

LabelRows RowsToLabels(std::string_view fileName, const CsvTable& table,
                       const LineTemplates& templates, bool wantCopies, RowRules rules) {
    LabelRows result;
    RowLabeler labeler(fileName, templates, wantCopies, rules, result.problems);
    if (table.header.number != 0 && labeler.Header(table.header)) {
        for (const auto& record : table.records)
            if (const LabelRow* row = labeler.Row(record)) result.rows.push_back(*row);
    } else if (table.header.number != 0) {
        return result;
    }
    labeler.Finish();
    result.replaced = labeler.Replaced();
    result.cut = labeler.Cut();
    result.replacedRows = labeler.ReplacedRows();
    result.cutRows = labeler.CutRows();
    return result;
}

}  // namespace lists
