#include "lists/csv.h"

#include <csv.h>

#include <algorithm>

namespace lists {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Collects the parser's fields and records; blank lines are reported by the parser too, so
// that every line break outside quotes counts as a record.
struct Collector {
    CsvTable table;
    bool haveHeader = false;
    std::size_t number = 0;  // records finished so far
    std::vector<std::string> fields;
    bool lastEndedByCr = false;

    void Field(const void* data, std::size_t size) {
        fields.emplace_back(size ? static_cast<const char*>(data) : "", size);
    }

    void Record(int terminator) {
        // The LF of a CR LF pair arrives as a record of its own with no fields.
        bool lfAfterCr = fields.empty() && terminator == '\n' && lastEndedByCr;
        lastEndedByCr = terminator == '\r';
        if (lfAfterCr) return;
        ++number;
        bool empty = std::all_of(fields.begin(), fields.end(),
                                 [](const std::string& f) { return f.empty(); });
        if (!empty) {
            CsvRecord record{number, std::move(fields)};
            if (haveHeader) {
                table.records.push_back(std::move(record));
            } else {
                table.header = std::move(record);
                haveHeader = true;
            }
        }
        fields.clear();
    }
};

void OnField(void* data, std::size_t size, void* collector) {
    static_cast<Collector*>(collector)->Field(data, size);
}

void OnRecord(int terminator, void* collector) {
    static_cast<Collector*>(collector)->Record(terminator);
}

// Spaces around unquoted fields are dropped (hand-written lists put them after the commas);
// tabs are data, since a tab may be the delimiter. Quoted spaces are kept.
int IsSpace(unsigned char c) { return c == ' '; }

// The libcsv parser, freed when it goes out of scope.
class Parser {
public:
    explicit Parser(unsigned char options) : ready_(csv_init(&parser_, options) == 0) {}
    ~Parser() {
        if (ready_) csv_free(&parser_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    bool Ready() const { return ready_; }
    csv_parser* Get() { return &parser_; }

private:
    csv_parser parser_{};
    bool ready_;
};

}  // namespace

std::variant<CsvTable, CsvError> ReadCsv(std::string_view bytes, char delimiter) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    Parser parser(CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
    if (!parser.Ready()) return CsvError{1, "out of memory"};
    csv_parser* p = parser.Get();
    csv_set_delim(p, static_cast<unsigned char>(delimiter));
    csv_set_space_func(p, IsSpace);

    Collector collector;
    std::size_t used = csv_parse(p, bytes.data(), bytes.size(), OnField, OnRecord, &collector);
    if (used != bytes.size()) {
        if (csv_error(p) == CSV_EPARSE)
            return CsvError{collector.number + 1, "a quote in the wrong place"};
        return CsvError{collector.number + 1, csv_strerror(csv_error(p))};
    }
    if (csv_fini(p, OnField, OnRecord, &collector) != 0)
        return CsvError{collector.number + 1, "a quoted field is not closed"};
    return std::move(collector.table);
}

std::string CsvField(std::string_view field, char delimiter) {
    bool quote =
        field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos ||
        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quote) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvRow(const std::vector<std::string>& fields, char delimiter) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) row += delimiter;
        row += CsvField(fields[i], delimiter);
    }
    row += "\r\n";
    return row;
}

}  // namespace lists
