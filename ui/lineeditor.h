// One-line text input with a restricted character set.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ui {

// A set of characters that may be typed into a field.
struct CharSet {
    std::array<bool, 256> in{};
    constexpr bool Has(unsigned char c) const { return in[c]; }
};

constexpr CharSet CharRange(int lo, int hi, CharSet s = {}) {
    for (int c = lo; c <= hi; ++c) s.in[static_cast<std::size_t>(c)] = true;
    return s;
}

// Printable ASCII and the PC's letters, symbols and line characters (not 127 or the blank 255).
constexpr CharSet kAlphanumeric = CharRange(128, 254, CharRange(32, 126));
constexpr CharSet kNumeric = CharRange('0', '9', CharRange(' ', ' '));

// What a field accepts: its characters, whether a..z become capitals, whether Esc ends it.
struct LineOptions {
    CharSet charSet = kAlphanumeric;
    bool allCaps = false;
    bool allowEsc = false;
};

// The edited text without its trailing spaces, and whether Esc ended the editing.
struct LineAnswer {
    std::string text;
    bool escaped = false;
};

// Edits a line of len characters at the cursor, starting from start, typed text in fore on
// back.
LineAnswer EditLine(const LineOptions& options, std::string_view start, int len, int fore,
                    int back);

}  // namespace ui
