#include "lists/labelrows.h"

#include <algorithm>
#include <cstdio>

#include "labels/labelfile.h"
#include "platform/text/cp437.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

namespace lists {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The column's index in the header (names compared without letter case or surrounding spaces).
std::optional<std::size_t> FindColumn(const std::vector<std::string>& header,
                                      std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (SameName(TrimSpaces(header[i]), name)) return i;
    return std::nullopt;
}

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

LabelRows RowsToLabels(std::string_view fileName, const CsvTable& table,
                       const LineTemplates& templates, bool wantCopies) {
    LabelRows result;
    const auto& header = table.header.fields;
    bool anyTemplate = std::any_of(templates.begin(), templates.end(),
                                   [](const auto& t) { return t.has_value(); });
    auto columns = DefaultColumns(header);
    auto copiesColumn = wantCopies ? FindColumn(header, "copies") : std::nullopt;
    auto fileColumn = FindColumn(header, "file");

    const std::string shownName = platform::Quoted(fileName);
    for (const auto& record : table.records) {
        std::string where = shownName + ":" + std::to_string(record.number) + ": ";
        std::size_t problemsBefore = result.problems.size();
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
                    result.problems.push_back(
                        where + lineName + ": no column " +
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
                result.problems.push_back(where + lineName + ": " + problem);
            } else if (bytes->size() > labels::kLineSize) {
                result.problems.push_back(where + lineName + " has " +
                                          std::to_string(bytes->size()) + " characters, at most " +
                                          std::to_string(labels::kLineSize) + " fit");
            } else {
                row.lines[i] = std::move(*bytes);
            }
        }
        if (copiesColumn) {
            std::string_view value = FieldAt(record.fields, *copiesColumn);
            if (!TrimSpaces(value).empty()) {
                row.copies = ParseCopies(value);
                if (!row.copies)
                    result.problems.push_back(where + "copies " +
                                              platform::Quoted(value, platform::Plain::InQuotes,
                                                               platform::From::Utf8) +
                                              " is not a number from 1 to " +
                                              std::to_string(kMaxCopies));
            }
        }
        if (fileColumn) row.file = std::string(FieldAt(record.fields, *fileColumn));
        if (result.problems.size() == problemsBefore) result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace lists
