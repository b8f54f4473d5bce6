// Counts as a person writes them: "1 label", "2 labels", "0 copies".
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The noun for count: one when the count is exactly 1, else many (one with an "s" when many
// is left empty).
std::string NounFor(double count, std::string_view one, std::string_view many = {});

// The count and its noun: Counted(1, "label") is "1 label", Counted(3, "copy", "copies") is
// "3 copies".
std::string Counted(long long count, std::string_view one, std::string_view many = {});

}  // namespace platform
