// How far apart two names are, for the "closest are" of a name not found.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

namespace detail {
// The edits (insertions, deletions, replacements, byte by byte) that make a of b, or of the
// part of b that a is closest to.
inline std::size_t Edits(std::string_view a, std::string_view b, bool ofPart) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = ofPart ? 0 : j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return ofPart ? *std::min_element(row.begin(), row.end()) : row[b.size()];
}
}  // namespace detail

// The edits that make b of a (Levenshtein).
inline std::size_t EditDistance(std::string_view a, std::string_view b) {
    return detail::Edits(a, b, false);
}

// The edits that make a of some run of b's characters: 0 where a is part of b ("dejavu" of
// "dejavusansmono").
inline std::size_t PartDistance(std::string_view a, std::string_view b) {
    return detail::Edits(a, b, true);
}

}  // namespace platform
