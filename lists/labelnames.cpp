#include "lists/labelnames.h"

#include <utility>

#include "platform/text/ascii.h"

namespace lists {
namespace {

bool EndsWithLbl(std::string_view s) { return platform::EndsWithIgnoringCase(s, ".LBL"); }

// The name with the number n (none for 0), cut so that both fit in eight.
std::string Numbered(std::string_view name, unsigned long n) {
    if (n == 0) return std::string(name.substr(0, kMaxNameLength));
    std::string number = std::to_string(n);
    std::size_t keep = number.size() < kMaxNameLength ? kMaxNameLength - number.size() : 0;
    return std::string(name.substr(0, keep)) + number;
}

// The first free name from the number n on; n becomes the number it has.
std::string FirstFree(std::string_view name, unsigned long& n,
                      const std::function<bool(const std::string&)>& taken) {
    std::string candidate = Numbered(name, n);
    while (taken(candidate)) candidate = Numbered(name, ++n);
    return candidate;
}

}  // namespace

std::string CleanName(std::string_view text) {
    std::string name;
    for (char c : text) {
        c = platform::AsciiUpper(c);
        if (((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && name.size() < kMaxNameLength)
            name += c;
    }
    return name.empty() ? "LABEL" : name;
}

std::string NameForRow(std::string_view fileColumn, std::string_view line1) {
    // Both DOS and Unix separators, and a drive letter, may come with the name.
    std::size_t slash = fileColumn.find_last_of("/\\:");
    std::string_view base =
        slash == std::string_view::npos ? fileColumn : fileColumn.substr(slash + 1);
    if (EndsWithLbl(base)) base.remove_suffix(4);
    return CleanName(fileColumn.empty() ? line1 : base);
}

std::string UniqueName(std::string_view name,
                       const std::function<bool(const std::string&)>& taken) {
    unsigned long n = 0;
    return FirstFree(name, n, taken);
}

NamePicker::NamePicker(std::function<bool(const std::string&)> takenElsewhere)
    : takenElsewhere_(std::move(takenElsewhere)) {}

std::string NamePicker::Pick(std::string_view name) {
    // Names only become taken, never free again: every number below the last one given for
    // this name is still taken.
    std::string upper = platform::AsciiUpper(name);
    auto last = lastNumber_.find(upper);
    unsigned long n = last == lastNumber_.end() ? 0 : last->second + 1;
    std::string picked = FirstFree(name, n, [&](const std::string& candidate) {
        return given_.count(platform::AsciiUpper(candidate)) > 0 || takenElsewhere_(candidate);
    });
    lastNumber_[upper] = n;
    given_.insert(platform::AsciiUpper(picked));
    return picked;
}

}  // namespace lists
