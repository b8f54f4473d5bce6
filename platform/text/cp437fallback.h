// The nearest CP437 text for characters that CP437 lacks, by our own table rather than the
// locale's: a Latin letter loses the accents CP437 has no glyph for, a few signs become their
// usual ASCII spelling, and anything else becomes "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::cp437 {

struct Nearest {
    std::string_view bytes;  // CP437, one to three bytes
    bool replaced = false;   // false when CP437 has the character itself
};

// "ř" is "r", "ấ" is "â", "Ł" is "L", "€" is "EUR", "“" is "\"", "…" is "...", "Œ" is "OE".
Nearest NearestText(char32_t cp);

// Appends characters as CP437 and counts those that were replaced, for the notice that says
// how many were.
class NearestWriter {
public:
    void Append(char32_t cp, std::string& out);
    std::size_t Replaced() const { return replaced_; }

private:
    std::size_t replaced_ = 0;
};

}  // namespace platform::cp437
