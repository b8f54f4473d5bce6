// Names for the label files an import writes: at most eight capital letters and digits, made
// unique by a number that keeps them within eight.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace lists {

constexpr std::size_t kMaxNameLength = 8;

// The ASCII letters and digits of text, upper-cased, at most eight; "LABEL" when there are none.
std::string CleanName(std::string_view text);

// The name for a row: from the file column's value when it is not empty (its last path
// component, a ".LBL" ending dropped, any case), else from line 1.
std::string NameForRow(std::string_view fileColumn, std::string_view line1);

// name itself when it is free, else name with the smallest number 1, 2, ... that is free, the
// name cut so that both fit in eight (SMITH9, SMITH10; JOHNSMI9, JOHNSM10). taken is asked
// about names without the ".LBL" ending and must compare without letter case.
std::string UniqueName(std::string_view name, const std::function<bool(const std::string&)>& taken);

// Hands out the names of one import: each is UniqueName's answer over the names taken
// elsewhere (on disk) and those given before. The numbers tried for a name start after the
// last one it got, so that thousands of rows with one name stay quick.
class NamePicker {
public:
    // takenElsewhere is asked about names without ".LBL" (compare without letter case).
    explicit NamePicker(std::function<bool(const std::string&)> takenElsewhere);
    std::string Pick(std::string_view name);

private:
    std::function<bool(const std::string&)> takenElsewhere_;
    std::set<std::string> given_;                      // upper-cased
    std::map<std::string, unsigned long> lastNumber_;  // per name asked for, upper-cased
};

}  // namespace lists
