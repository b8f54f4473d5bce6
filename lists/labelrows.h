// Turning the rows of an address list into labels: the line templates, the conversion between
// UTF-8 and the label's CP437 bytes, and the checks that make a row unusable.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/cp437lines.h"
#include "lists/csv.h"
#include "platform/process/error.h"

namespace lists {

constexpr int kMaxCopies = 32767;

// A copies column's field (and `--copies`): a number written in decimal, 1 to 32767, spaces
// around it allowed; no sign and no "$" hexadecimal, as the copies dialog's answer has.
std::optional<int> ParseCopiesField(std::string_view text);

// A label line built from the row's columns: "{Name}" is the value of the column Name (the
// name matched without letter case), "{{" and "}}" are braces, anything else is kept.
class LineTemplate {
public:
    // The parsed template, or what is wrong with it (a lone brace or an unclosed "{").
    static platform::Result<LineTemplate> Parse(std::string_view text);

    // The line for one record (UTF-8), or the name of the first column the header lacks.
    struct Expanded {
        std::string text;
        std::optional<std::string> missingColumn;
    };
    Expanded Expand(const std::vector<std::string>& header,
                    const std::vector<std::string>& fields) const;
    // The column names it uses, in order.
    std::vector<std::string> Columns() const;
    // Its pieces with their columns found in the header once, for every row of a list: literal
    // text, or a column's index (none when the header lacks it).
    struct Part {
        std::string_view literal;
        bool isColumn = false;
        std::optional<std::size_t> column;
    };
    std::vector<Part> Resolve(const std::vector<std::string>& header) const;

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

// The CP437 bytes of UTF-8 text, or the Error saying which character has no byte (e.g. "€"
// has no character in the label set).
platform::Result<std::string> Utf8ToCp437(std::string_view utf8);
// The UTF-8 text of CP437 bytes; Utf8ToCp437 gives back every byte from 1 to 255.
std::string Cp437ToUtf8(std::string_view cp437);

// A usable row. Its number is the CSV record number, the header being 1; a quoted line break
// does not start a record, so the number can be smaller than the line number.
struct LabelRow {
    std::size_t record = 0;
    // CP437, each at most 40 bytes; UTF-8 under RowRules::unicode and RowRules::asRead.
    std::array<std::string, 4> lines;
    bool exact = false;               // from the export's own columns: control bytes are kept
    std::optional<int> copies;        // from a "copies" column, when asked for and filled in
    std::optional<std::string> file;  // the "file" column's value (UTF-8), when there is one
    std::string code;                 // the barcode's data (UTF-8), when the rules have one
};

// The rows a notice names: the first ten record numbers, and how many rows there are in all.
struct NamedRows {
    std::vector<std::size_t> first;
    std::size_t count = 0;
    void Add(std::size_t record);
};

// The rows as a notice names them: "row 2", "rows 2, 5 and 7", or the first ten and then the
// count ("rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 5 more").
std::string RowsText(const NamedRows& rows);

struct LabelRows {
    std::vector<LabelRow> rows;
    platform::Faults problems;        // "FILE:ROW: what is wrong", "FILE: what is wrong"
    std::size_t replaced = 0;         // characters written as their nearest CP437 text
    std::size_t cut = 0;              // lines cut to 40 characters
    NamedRows replacedRows, cutRows;  // the rows that had them
};

struct CodeRule;

// Whether a row's label lines can be printed as the job is set; refused with why not (they do
// not fit the label at its font size).
using LinesCheck = std::function<platform::Result<void>(const std::array<std::string, 4>& lines)>;

// How a list's cells become label lines.
struct RowRules {
    bool strict = false;          // a character CP437 lacks is a fault, not its nearest text
    bool cut = false;             // a line over 40 characters is cut at 40, not a fault
    bool keepEmptyLines = false;  // empty lines keep their places instead of closing up
    // A barcode's data for each row, checked: a column it names that the header lacks is a
    // fault of the list, data the code cannot carry a fault of the row.
    const CodeRule* code = nullptr;
    // The page's check of each row's lines; a fault of the row. Null: none.
    const LinesCheck* lines = nullptr;
    // The lines stay the list's Unicode text (UTF-8), as long as they are, for page stock:
    // nothing is replaced or cut, and strict and cut change nothing.
    bool unicode = false;
    // The lines stay the list's UTF-8 text as it is, control characters too, for a run that
    // turns them into its bytes itself (Cp437Lines) after a check in CP437.
    bool asRead = false;
};

// Turns a list's records into labels one at a time, so that a list of any length is checked
// and then read again without its rows being held. A line break in a cell starts a new label
// line; empty (or spaces only) lines are left out and the lines below move up unless
// keepEmptyLines is set; more than four lines is a fault, which names the columns whose line
// breaks made them. A list without templates whose header
// has all of line1..line4 (what export writes) is read cell for line, with neither rule.
// Characters CP437 lacks, and those it has only as control bytes, become their nearest CP437
// text (strict: a fault). Faults go to problems as RowsToLabels tells them.
class RowLabeler {
public:
    RowLabeler(std::string_view fileName, const LineTemplates& templates, bool wantCopies,
               RowRules rules, platform::Faults& problems);
    ~RowLabeler();
    RowLabeler(const RowLabeler&) = delete;
    RowLabeler& operator=(const RowLabeler&) = delete;

    // The header's faults; false when the list cannot be used at all. Called once, first; a
    // table without a header is told by Finish.
    bool Header(const CsvRecord& header);
    // The label of a record, or null when it is at fault (told in problems). The row is the
    // labeler's own, its buffers reused by the next call.
    const LabelRow* Row(const CsvRecord& record);
    // The faults of the whole list: none or no rows, repeated faults counted.
    void Finish();

    std::size_t Replaced() const { return replaced_; }
    std::size_t Cut() const { return cut_; }
    const NamedRows& ReplacedRows() const { return replacedRows_; }
    const NamedRows& CutRows() const { return cutRows_; }

private:
    struct Columns;
    std::string fileName_;
    const LineTemplates& templates_;
    bool wantCopies_;
    RowRules rules_;
    platform::Faults& problems_;
    Cp437Lines converter_;
    std::unique_ptr<Columns> columns_;
    std::size_t rows_ = 0;
    std::size_t replaced_ = 0, cut_ = 0;
    NamedRows replacedRows_, cutRows_;
    LabelRow row_;
};

// The labels of the table's usable rows, and the faults of the others. A fault of the header is
// told once, on row 1: two columns of one name (trimmed, any letter case; empty cells name
// nothing), a template's column that the header lacks (with the header's names and the nearest
// one). Then an empty table or one without rows is a fault. A fault met in more than 10 rows
// is told for the first 10, then as "FILE: N more rows: what". wantCopies reads the "copies"
// column (1 to 32767; an empty cell leaves the caller's number).
LabelRows RowsToLabels(std::string_view fileName, const CsvTable& table,
                       const LineTemplates& templates, bool wantCopies, RowRules rules = {});

}  // namespace lists
