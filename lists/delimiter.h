// The delimiter of an address list: what the user said, Excel's "sep=" line, or the one of the
// usual delimiters that splits the first rows evenly.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lists {

// What the user said: --delimiter on the command line, the delimiter of the settings' lists.
struct DelimiterChoice {
    std::optional<char> named;
    std::optional<char> configured;
};

enum class DelimiterSource { Named, SepLine, Configured, Detected, Default };

struct Delimiter {
    char ch = ',';
    DelimiterSource source = DelimiterSource::Default;
    // Bytes of the text before the header: Excel's "sep=X" line with its line break. The line
    // is skipped even when the user names another delimiter, since it is never data.
    std::size_t skip = 0;
};

// The candidates, in the order that breaks ties.
constexpr char kDelimiters[] = {',', ';', '\t', '|'};

// Chooses from the list's UTF-8 text: its first few KB, or all of it when whole is set (else a
// last row cut by the end of the text is not judged). Detection takes the candidate that splits
// the header and the rows after it into one number of fields, more than one, quotes respected;
// where several do, the one with most fields; where none does, the comma.
Delimiter ChooseDelimiter(std::string_view text, const DelimiterChoice& choice, bool whole = false);

}  // namespace lists
