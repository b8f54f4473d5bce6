// Turning the rows of an address list into labels: the line templates, the conversion between
// UTF-8 and the label's CP437 bytes, and the checks that make a row unusable.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lists/csv.h"

namespace lists {

constexpr int kMaxCopies = 32767;

// A number of copies written in decimal, 1 to 32767 (spaces around it allowed).
std::optional<int> ParseCopies(std::string_view text);

// A label line built from the row's columns: "{Name}" is the value of the column Name (the
// name matched without letter case), "{{" and "}}" are braces, anything else is kept.
class LineTemplate {
public:
    // The parsed template, or what is wrong with it (a lone brace or an unclosed "{").
    static std::variant<LineTemplate, std::string> Parse(std::string_view text);

    // The line for one record (UTF-8), or the name of the first column the header lacks.
    struct Expanded {
        std::string text;
        std::optional<std::string> missingColumn;
    };
    Expanded Expand(const std::vector<std::string>& header,
                    const std::vector<std::string>& fields) const;
    // The column names it uses, in order.
    std::vector<std::string> Columns() const;

private:
    struct Piece {
        std::string text;
        bool column = false;  // text is a column name, not literal text
    };
    std::vector<Piece> pieces_;
};

// One template per label line; with none at all, the lines come from the columns line1 to
// line4 or else from the first four columns.
using LineTemplates = std::array<std::optional<LineTemplate>, 4>;

// The CP437 bytes of UTF-8 text, or nothing when a character has no byte; problem then says
// which (e.g. "€" has no character in the label set).
std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string* problem = nullptr);
// The UTF-8 text of CP437 bytes; Utf8ToCp437 gives back every byte from 1 to 255.
std::string Cp437ToUtf8(std::string_view cp437);

// A usable row. Its number is the CSV record number, the header being 1; a quoted line break
// does not start a record, so the number can be smaller than the line number.
struct LabelRow {
    std::size_t record = 0;
    std::array<std::string, 4> lines;  // CP437, each at most 40 bytes
    std::optional<int> copies;         // from a "copies" column, when asked for and filled in
    std::optional<std::string> file;   // the "file" column's value (UTF-8), when there is one
};

struct LabelRows {
    std::vector<LabelRow> rows;
    std::vector<std::string> problems;  // "FILE:ROW: what is wrong", "FILE: what is wrong"
};

// The labels of the table's usable rows, and the faults of the others. A fault of the header is
// told once, on row 1: two columns of one name (trimmed, any letter case; empty cells name
// nothing), a template's column that the header lacks (with the header's names and the nearest
// one). Then an empty table or one without rows is a fault. A fault met in more than 10 rows
// is told for the first 10, then as "FILE: N more rows: what". wantCopies reads the "copies"
// column (1 to 32767; an empty cell leaves the caller's number).
LabelRows RowsToLabels(std::string_view fileName, const CsvTable& table,
                       const LineTemplates& templates, bool wantCopies);

}  // namespace lists
