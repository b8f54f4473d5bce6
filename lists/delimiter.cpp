#include "lists/delimiter.h"

#include <vector>

#include "platform/text/ascii.h"

namespace lists {
namespace {

constexpr std::size_t kRecordsJudged = 21;  // the header and twenty rows

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of Excel's "sep=X" line with its line break, or 0. A spreadsheet that saved the
// line back as a row pads it with further delimiters ("sep=;;;").
std::size_t SepLine(std::string_view text, char& delimiter) {
    constexpr std::string_view kSep = "sep=";
    if (text.size() < kSep.size() + 1) return 0;
    if (!platform::StartsWithIgnoringCase(text, kSep)) return 0;
    char x = text[kSep.size()];
    if (x == '\r' || x == '\n') return 0;
    std::size_t i = kSep.size() + 1;
    while (i < text.size() && text[i] == x) ++i;
    if (i == text.size()) {
        delimiter = x;
        return i;
    }
    if (text[i] != '\r' && text[i] != '\n') return 0;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    delimiter = x;
    return i + 1;
}

// The number of fields of each of the first records that are not all empty. A quote opens a
// quoted field only at the field's start (after spaces); elsewhere it is a character.
std::vector<std::size_t> FieldCounts(std::string_view text, char delimiter, bool whole) {
    enum class State { Start, Bare, Quoted, QuoteInQuoted };
    std::vector<std::size_t> counts;
    State state = State::Start;
    std::size_t fields = 1;
    bool content = false;
    for (std::size_t i = 0; i < text.size() && counts.size() < kRecordsJudged; ++i) {
        char c = text[i];
        if (state == State::Quoted) {
            if (c == '"')
                state = State::QuoteInQuoted;
            else
                content = true;
            continue;
        }
        if (state == State::QuoteInQuoted) {
            if (c == '"') {
                state = State::Quoted;
                content = true;
                continue;
            }
            state = State::Bare;  // text after the closing quote belongs to the field
        }
        if (state == State::Start) {
            if (c == ' ') continue;
            if (c == '"') {
                state = State::Quoted;
                continue;
            }
            state = State::Bare;
        }
        if (c == delimiter) {
            ++fields;
            state = State::Start;
        } else if (c == '\n' || c == '\r') {
            if (content) counts.push_back(fields);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            fields = 1;
            content = false;
            state = State::Start;
        } else if (c != ' ') {
            content = true;
        }
    }
    // A record cut by the end of a head is judged only when it is all there is.
    if (content && counts.size() < kRecordsJudged && (whole || counts.empty()))
        counts.push_back(fields);
    return counts;
}

}  // namespace

Delimiter ChooseDelimiter(std::string_view text, const DelimiterChoice& choice, bool whole) {
    std::size_t mark =
        text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    char sep = 0;
    std::size_t sepLength = SepLine(text.substr(mark), sep);
    std::size_t skip = sepLength ? mark + sepLength : 0;
    if (choice.named) return {*choice.named, DelimiterSource::Named, skip};
    if (sepLength) return {sep, DelimiterSource::SepLine, skip};
    if (choice.configured) return {*choice.configured, DelimiterSource::Configured, 0};

    Delimiter best;
    std::size_t bestFields = 1;
    for (char candidate : kDelimiters) {
        std::vector<std::size_t> counts = FieldCounts(text.substr(mark), candidate, whole);
        if (counts.empty() || counts[0] <= bestFields) continue;
        bool even = true;
        for (std::size_t n : counts) even = even && n == counts[0];
        if (!even) continue;
        best = {candidate, DelimiterSource::Detected, 0};
        bestFields = counts[0];
    }
    return best;
}

}  // namespace lists
