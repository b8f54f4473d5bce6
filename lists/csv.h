// Reading and writing comma-separated tables (address lists exported from spreadsheets).
#pragma once

#include <cstddef>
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

// The first non-empty record names the columns; the rest follow. Records whose fields are all
// empty, blank lines included, are left out but still counted in the numbering.
struct CsvTable {
    CsvRecord header;
    std::vector<CsvRecord> records;
};

struct CsvError {
    std::size_t record = 0;  // the record being read when it went wrong
    std::string what;
};

// Parses UTF-8 (or any ASCII-compatible) text: a leading byte order mark is skipped, records end
// in CR LF, LF or CR, and quotes follow the usual rules strictly (a stray or unterminated quote
// is an error). Spaces around unquoted fields are dropped, those inside quotes kept.
std::variant<CsvTable, CsvError> ReadCsv(std::string_view bytes, char delimiter = ',');

// A field as it is written: in quotes, with quotes doubled, when it holds the delimiter, a
// quote, CR or LF, or starts or ends with a space.
std::string CsvField(std::string_view field, char delimiter = ',');
// The fields joined by the delimiter, ending in CR LF.
std::string CsvRow(const std::vector<std::string>& fields, char delimiter = ',');

}  // namespace lists
