// Reading and writing comma-separated tables (address lists exported from spreadsheets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lists {

// One row of the file with its record number (the first record is 1). A quoted field may hold
// line breaks, so a record number can be smaller than the line number.
struct CsvRecord {
    std::size_t number = 0;
    std::vector<std::string> fields;
};

// The first record names the columns; the rest follow. Records whose fields are all empty,
// blank lines included, are left out but still counted in the numbering. A text without any
// record has a header numbered 0.
struct CsvTable {
    CsvRecord header;
    std::vector<CsvRecord> records;
};

struct CsvError {
    std::size_t record = 0;  // the record being read when it went wrong (0: the whole text)
    std::string what;
};

// The most a field and a whole list may hold, so that an endless stream (/dev/zero) ends with
// an error instead of taking all memory.
constexpr std::size_t kMaxCsvField = 64 * 1024;
constexpr std::uint64_t kMaxCsvText = std::uint64_t{1} << 30;

// Reads a table from its text piece by piece, as it arrives from a file or pipe, with the rules
// of ReadCsv. A first record whose fields are all empty is an error: it names the columns. A
// text longer than maxText bytes is an error as soon as the piece that makes it so arrives.
class CsvReader {
public:
    explicit CsvReader(char delimiter = ',', std::uint64_t maxText = kMaxCsvText);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Hands every record, the header first, to sink as it is read instead of keeping them:
    // Finish's table then has its header only. Set before the first piece.
    using RecordSink = std::function<void(CsvRecord&&)>;
    void StreamRecords(RecordSink sink);

    // Parses the next piece; false once the text has an error (Finish then gives it).
    bool Feed(std::string_view bytes);
    // The table after the last piece, or the first error.
    std::variant<CsvTable, CsvError> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Parses UTF-8 (or any ASCII-compatible) text: a leading byte order mark is skipped, records end
// in CR LF, LF or CR. Quotes are read as spreadsheets read them: a quote in a field that does
// not begin with one is an ordinary character; only a quoted field left open at the end of the
// text is an error. Spaces around unquoted fields are dropped, those inside quotes kept.
std::variant<CsvTable, CsvError> ReadCsv(std::string_view bytes, char delimiter = ',');

// A field as it is written: in quotes, with quotes doubled, when it holds the delimiter, a
// quote, CR or LF, or starts or ends with a space.
std::string CsvField(std::string_view field, char delimiter = ',');
// The fields joined by the delimiter, ending in CR LF.
std::string CsvRow(const std::vector<std::string>& fields, char delimiter = ',');

}  // namespace lists
