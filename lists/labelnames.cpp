#include "lists/labelnames.h"

namespace lists {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

bool EndsWithLbl(std::string_view s) {
    return s.size() >= 4 && UpperCase(s.substr(s.size() - 4)) == ".LBL";
}

}  // namespace

std::string CleanName(std::string_view text) {
    std::string name;
    for (char c : text) {
        c = Upper(c);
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
    std::string candidate(name.substr(0, kMaxNameLength));
    for (unsigned long n = 1; taken(candidate); ++n) {
        std::string number = std::to_string(n);
        std::size_t keep = number.size() < kMaxNameLength ? kMaxNameLength - number.size() : 0;
        candidate = std::string(name.substr(0, keep)) + number;
    }
    return candidate;
}

std::string UniqueName(std::string_view name, const std::set<std::string>& taken) {
    std::set<std::string> upper;
    for (const auto& t : taken)
        upper.insert(UpperCase(EndsWithLbl(t) ? std::string_view(t).substr(0, t.size() - 4) : t));
    return UniqueName(
        name, [&](const std::string& candidate) { return upper.count(UpperCase(candidate)) > 0; });
}

}  // namespace lists
