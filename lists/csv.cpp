#include "lists/csv.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include <csv.h>

#include "platform/text/plural.h"

namespace lists {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kRowNotBegun = 0;  // libcsv's state between records
constexpr const char* kEmptyFirstRow = "the first row is empty (it names the columns)";

// Collects the parser's fields and records; blank lines are reported by the parser too, so
// that every line break outside quotes counts as a record. A streamed record's fields are
// reused for the next one, strings and all, so that a steady list allocates nothing per row.
struct Collector {
    CsvTable table;
    std::size_t number = 0;  // records finished so far
    std::vector<std::string> fields;
    std::size_t used = 0;  // fields of the record being read, the rest spare
    bool lastEndedByCr = false;
    bool emptyFirstRecord = false;
    CsvReader::RecordSink sink;
    CsvRecord record;      // what the sink is handed, its fields swapped with ours
    bool tooLong = false;  // a field longer than kMaxCsvField was met

    void Field(const void* data, std::size_t size) {
        if (size > kMaxCsvField) tooLong = true;
        const char* bytes = size ? static_cast<const char*>(data) : "";
        if (used < fields.size())
            fields[used].assign(bytes, size);
        else
            fields.emplace_back(bytes, size);
        ++used;
    }

    void Record(int terminator) {
        // The LF of a CR LF pair arrives as a record of its own with no fields.
        bool lfAfterCr = used == 0 && terminator == '\n' && lastEndedByCr;
        lastEndedByCr = terminator == '\r';
        if (lfAfterCr) return;
        ++number;
        const std::size_t count = used;
        used = 0;
        bool empty = std::all_of(fields.begin(), fields.begin() + count,
                                 [](const std::string& f) { return f.empty(); });
        if (number == 1) {
            emptyFirstRecord = empty;
            table.header = CsvRecord{number, {fields.begin(), fields.begin() + count}};
            if (sink && !empty) sink(CsvRecord(table.header));
        } else if (!empty && sink) {
            Hand(count);
        } else if (!empty) {
            table.records.push_back(CsvRecord{number, {fields.begin(), fields.begin() + count}});
        }
    }

    // Hands the record's first count fields to the sink, swapped with the strings it was
    // handed last time (which the next record's fields are read into); the sink may keep them.
    void Hand(std::size_t count) {
        record.fields.resize(count);
        for (std::size_t i = 0; i < count; ++i) record.fields[i].swap(fields[i]);
        record.number = number;
        sink(std::move(record));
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

// The parser keeps the field it is reading in one buffer: refusing to grow it well past the
// cap makes an endless field an error (libcsv reports it as out of memory); a field just over
// the cap is caught when it ends.
void* CappedRealloc(void* block, std::size_t size) {
    return size > kMaxCsvField + 4096 ? nullptr : std::realloc(block, size);
}

// A size as a message gives it: "64 KiB", "1 GiB".
std::string Size(std::uint64_t bytes) {
    for (auto [shift, unit] : {std::pair{30, " GiB"}, std::pair{20, " MiB"}, std::pair{10, " KiB"}})
        if (bytes >> shift && bytes % (std::uint64_t{1} << shift) == 0)
            return std::to_string(bytes >> shift) + unit;
    return platform::Counted(static_cast<long long>(bytes), "byte");
}

std::string FieldTooLong() { return "a field longer than " + Size(kMaxCsvField); }

// The libcsv parser, freed when it goes out of scope.
class Parser {
public:
    explicit Parser(unsigned char options) : ready_(csv_init(&parser_, options) == 0) {
        if (ready_) csv_set_realloc_func(&parser_, CappedRealloc);
    }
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

struct CsvReader::State {
    Parser parser{CSV_STRICT_FINI | CSV_REPALL_NL};
    Collector collector;
    std::string start;     // the first bytes, held until a byte order mark is ruled out
    bool started = false;  // the byte order mark has been dealt with
    std::uint64_t total = 0;
    std::uint64_t maxText = kMaxCsvText;
    std::optional<CsvError> error;

    CsvError ParserError() {
        csv_parser* p = parser.Get();
        std::size_t record = collector.number + 1;
        switch (csv_error(p)) {
            case CSV_EPARSE:
                return {record, "a quote in the wrong place"};
            case CSV_ENOMEM:
            case CSV_ETOOBIG:
                return {record, FieldTooLong()};
            default:
                return {record, csv_strerror(csv_error(p))};
        }
    }

    // Whole lines without a quote, begun at a record's start, are split here: libcsv costs
    // some fifty instructions a byte. Any other text goes to libcsv, a line at a time while
    // it is inside a record, so that the callbacks are those libcsv would make.
    bool splitLines = true;
    char delimiter = ',';
    std::array<bool, 256> stops{};  // CR, LF and the quote end the plain part of a line

    bool Parse(std::string_view bytes) {
        if (bytes.empty()) return true;
        if (!splitLines) return ParseRaw(bytes) && Checked();
        while (!bytes.empty()) {
            std::size_t end = 0;
            while (end < bytes.size() && !stops[static_cast<unsigned char>(bytes[end])]) ++end;
            const bool plain = parser.Get()->pstate == kRowNotBegun && end < bytes.size() &&
                               bytes[end] != '"' && end <= kMaxCsvField;
            if (plain) {
                SplitLine(bytes.substr(0, end), bytes[end]);
                bytes.remove_prefix(end + 1);
                continue;
            }
            // To the line's end (past a quote, to the line break after it), or all there is.
            if (end < bytes.size() && bytes[end] == '"') {
                end = bytes.find_first_of("\r\n", end);
                if (end == std::string_view::npos) end = bytes.size() - 1;
            }
            const std::size_t n = std::min(end + 1, bytes.size());
            if (!ParseRaw(bytes.substr(0, n))) return false;
            bytes.remove_prefix(n);
        }
        return Checked();
    }

    // A line without quotes or line breaks, as libcsv reads it: spaces only make a record of
    // no fields; otherwise each field between delimiters, its surrounding spaces dropped.
    void SplitLine(std::string_view line, char terminator) {
        if (line.find_first_not_of(' ') != std::string_view::npos) {
            for (;;) {
                const std::size_t at = line.find(delimiter);
                std::string_view field = line.substr(0, at);
                while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
                while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
                collector.Field(field.data(), field.size());
                if (at == std::string_view::npos) break;
                line.remove_prefix(at + 1);
            }
        }
        collector.Record(static_cast<unsigned char>(terminator));
    }

    bool ParseRaw(std::string_view bytes) {
        std::size_t used =
            csv_parse(parser.Get(), bytes.data(), bytes.size(), OnField, OnRecord, &collector);
        if (used == bytes.size()) return true;
        error = ParserError();
        return false;
    }

    bool Checked() {
        if (collector.tooLong)
            error = CsvError{collector.number + (collector.used == 0 ? 0 : 1), FieldTooLong()};
        else if (collector.emptyFirstRecord)
            error = CsvError{1, kEmptyFirstRow};
        return !error;
    }
};

CsvReader::CsvReader(char delimiter, std::uint64_t maxText) : state_(std::make_unique<State>()) {
    state_->maxText = maxText;
    if (!state_->parser.Ready()) {
        state_->error = CsvError{0, "out of memory"};
        return;
    }
    csv_parser* p = state_->parser.Get();
    csv_set_delim(p, static_cast<unsigned char>(delimiter));
    csv_set_space_func(p, IsSpace);
    state_->delimiter = delimiter;
    state_->splitLines = delimiter != ' ' && delimiter != '"';
    for (char stop : {'\r', '\n', '"'}) state_->stops[static_cast<unsigned char>(stop)] = true;
}

CsvReader::~CsvReader() = default;

void CsvReader::StreamRecords(RecordSink sink) { state_->collector.sink = std::move(sink); }

bool CsvReader::Feed(std::string_view bytes) {
    State& s = *state_;
    if (s.error) return false;
    s.total += bytes.size();
    if (s.total > s.maxText) {
        s.error = CsvError{0, "longer than " + Size(s.maxText) + ", more than a list may hold"};
        return false;
    }
    if (!s.started) {
        // A byte order mark may arrive split over pieces.
        s.start.append(bytes);
        std::size_t common = std::min(s.start.size(), kByteOrderMark.size());
        if (s.start.compare(0, common, kByteOrderMark.substr(0, common)) == 0 &&
            s.start.size() < kByteOrderMark.size())
            return true;
        std::string_view text = s.start;
        if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            text.remove_prefix(kByteOrderMark.size());
        s.started = true;
        bool ok = s.Parse(text);
        s.start.clear();
        return ok;
    }
    return s.Parse(bytes);
}

std::variant<CsvTable, CsvError> CsvReader::Finish() {
    State& s = *state_;
    if (!s.started && !s.error) {
        s.started = true;
        s.Parse(s.start);  // a text shorter than a byte order mark
    }
    if (s.error) return *s.error;
    // Outside strict mode libcsv closes an open quoted field quietly: its state says whether the
    // text ended inside quotes (a field begun, quoted, its closing quote not yet seen).
    constexpr int kFieldBegun = 2;
    const csv_parser* p = s.parser.Get();
    if ((p->quoted && p->pstate == kFieldBegun) ||
        csv_fini(s.parser.Get(), OnField, OnRecord, &s.collector) != 0)
        return CsvError{s.collector.number + 1, "a quoted field is not closed"};
    if (s.collector.tooLong) return CsvError{s.collector.number, FieldTooLong()};
    if (s.collector.emptyFirstRecord) return CsvError{1, kEmptyFirstRow};
    return std::move(s.collector.table);
}

std::variant<CsvTable, CsvError> ReadCsv(std::string_view bytes, char delimiter) {
    CsvReader reader(delimiter);
    reader.Feed(bytes);
    return reader.Finish();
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
