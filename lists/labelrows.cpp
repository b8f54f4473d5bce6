#include "lists/labelrows.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "labels/labelfile.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

namespace lists {
namespace {

using platform::AsciiLower;

bool SameName(std::string_view a, std::string_view b) { return platform::EqualsIgnoringCase(a, b); }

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
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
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
        if (distance * 3 > std::max(column.size(), name.size())) continue;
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
std::vector<std::string> HeaderProblems(std::string_view fileName, const CsvRecord& header,
                                        const LineTemplates& templates) {
    std::vector<std::string> problems;
    const std::string where =
        std::string(fileName) + ":" + std::to_string(header.number) + ": ";
    const auto& names = header.fields;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto first = FindColumn(names, names[i]);
        if (first && *first < i)
            problems.push_back(where + "columns " + std::to_string(*first + 1) + " and " +
                               std::to_string(i + 1) + " have the same name (" + Cell(TrimSpaces(names[*first])) + ", " +
                               Cell(TrimSpaces(names[i])) + ")");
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

    RowProblems(std::string_view fileName, std::vector<std::string>& out)
        : fileName_(fileName), out_(out) {}

    void Add(std::size_t record, const std::string& what) {
        auto [it, fresh] = counts_.try_emplace(what, 0);
        if (fresh) order_.push_back(what);
        if (++it->second <= kShown)
            out_.push_back(fileName_ + ":" + std::to_string(record) + ": " + what);
    }

    // One line for each fault of more rows than were shown: how many more have it.
    void Finish() {
        for (const std::string& what : order_) {
            std::size_t count = counts_[what];
            if (count <= kShown) continue;
            std::size_t more = count - kShown;
            out_.push_back(fileName_ + ": " + std::to_string(more) +
                           (more == 1 ? " more row: " : " more rows: ") + what);
        }
    }

private:
    std::string fileName_;
    std::vector<std::string>& out_;
    std::map<std::string, std::size_t> counts_;
    std::vector<std::string> order_;
};

// A record may be shorter than the header (spreadsheets drop empty cells at the end): the
// missing fields are empty.
std::string_view FieldAt(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
}

using platform::DecodeUtf8;

std::string Hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// How a character is named in a message: itself when it is visible, else its code point.
std::string ShowCharacter(char32_t cp, std::string_view utf8) {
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

std::optional<int> ParseCopies(std::string_view text) {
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

std::variant<LineTemplate, std::string> LineTemplate::Parse(std::string_view text) {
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
            return "a lone \"}\" (write \"}}\" for a brace)";
        } else if (c == '{') {
            std::size_t close = text.find_first_of("{}", i + 1);
            if (close == std::string_view::npos || text[close] != '}')
                return "a \"{\" without its \"}\" (write \"{{\" for a brace)";
            if (close == i + 1) return "\"{}\" names no column";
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
        if (!index) {
            if (!out.missingColumn) out.missingColumn = piece.text;
            continue;
        }
        out.text += FieldAt(fields, *index);
    }
    return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string* problem) {
    std::string out;
    while (!utf8.empty()) {
        auto decoded = DecodeUtf8(utf8);
        if (!decoded) {
            if (problem)
                *problem =
                    "byte 0x" + Hex(static_cast<unsigned char>(utf8[0]), 2) + " is not UTF-8";
            return std::nullopt;
        }
        auto [cp, len] = *decoded;
        int byte = cp == 0 ? -1 : con::cp437::FromCodePoint(cp);
        if (byte < 0) {
            if (problem)
                *problem =
                    ShowCharacter(cp, utf8.substr(0, len)) + " has no character in the label set";
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        utf8.remove_prefix(len);
    }
    return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += con::cp437::Utf8(static_cast<unsigned char>(c));
    return out;
}

std::vector<std::string> LineTemplate::Columns() const {
    std::vector<std::string> names;
    for (const auto& piece : pieces_)
        if (piece.column) names.push_back(piece.text);
    return names;
}

LabelRows RowsToLabels(std::string_view path, const CsvTable& table,
                       const LineTemplates& templates, bool wantCopies) {
    const std::string fileName = platform::Quoted(path);
    LabelRows result;
    const auto& header = table.header.fields;
    if (table.header.number == 0) {
        result.problems.push_back(fileName + ": an empty list (no header, no rows)");
        return result;
    }
    result.problems = HeaderProblems(fileName, table.header, templates);
    if (!result.problems.empty()) return result;
    if (table.records.empty()) {
        result.problems.push_back(fileName + ": a header and no rows (columns: " +
                                  ColumnList(header) + ")");
        return result;
    }
    bool anyTemplate = std::any_of(templates.begin(), templates.end(),
                                   [](const auto& t) { return t.has_value(); });
    auto columns = DefaultColumns(header);
    auto copiesColumn = wantCopies ? FindColumn(header, "copies") : std::nullopt;
    auto fileColumn = FindColumn(header, "file");

    RowProblems problems(fileName, result.problems);
    for (const auto& record : table.records) {
        bool usable = true;
        auto fault = [&](const std::string& what) {
            problems.Add(record.number, what);
            usable = false;
        };
        LabelRow row;
        row.record = record.number;
        for (int i = 0; i < 4; ++i) {
            std::string text;
            std::string lineName = "line " + std::to_string(i + 1);
            if (anyTemplate) {
                // Templates given for some lines only leave the other lines empty.
                if (!templates[i]) continue;
                auto expanded = templates[i]->Expand(header, record.fields);
                if (expanded.missingColumn) {
                    fault(lineName + ": no column " +
                          platform::Quoted(*expanded.missingColumn, platform::Plain::InQuotes));
                    continue;
                }
                text = std::move(expanded.text);
            } else if (columns[i]) {
                text = FieldAt(record.fields, *columns[i]);
            }
            std::string problem;
            auto bytes = Utf8ToCp437(text, &problem);
            if (!bytes) {
                fault(lineName + ": " + problem);
            } else if (bytes->size() > labels::kLineSize) {
                fault(lineName + " has " + std::to_string(bytes->size()) +
                      " characters, at most " + std::to_string(labels::kLineSize) + " fit");
            } else {
                row.lines[i] = std::move(*bytes);
            }
        }
        if (copiesColumn) {
            std::string_view value = FieldAt(record.fields, *copiesColumn);
            if (!TrimSpaces(value).empty()) {
                row.copies = ParseCopies(value);
                if (!row.copies)
                    fault("copies " +
                          platform::Quoted(value, platform::Plain::InQuotes, platform::From::Utf8) +
                          " is not a number from 1 to " + std::to_string(kMaxCopies));
            }
        }
        if (fileColumn) row.file = std::string(FieldAt(record.fields, *fileColumn));
        if (usable) result.rows.push_back(std::move(row));
    }
    problems.Finish();
    return result;
}

}  // namespace lists
