// One-line text input with a restricted character set.
#pragma once

#include <array>
#include <string>
#include <string_view>

// A set of characters that may be typed into a field.
struct CHARSET {
    std::array<bool, 256> in{};
    constexpr bool has(unsigned char c) const { return in[c]; }
};

constexpr CHARSET CHARRANGE(int lo, int hi, CHARSET s = {}) {
    for (int c = lo; c <= hi; ++c) s.in[static_cast<std::size_t>(c)] = true;
    return s;
}

// Printable ASCII and the PC's letters, symbols and line characters (not 127 or the blank 255).
constexpr CHARSET ALPHANUMERIC = CHARRANGE(128, 254, CHARRANGE(32, 126));
constexpr CHARSET NUMERIC = CHARRANGE('0', '9', CHARRANGE(' ', ' '));
constexpr CHARSET ALLALPHA = CHARRANGE('a', 'z', CHARRANGE('A', 'Z', CHARRANGE(' ', ' ')));
constexpr CHARSET ALLCAP = CHARRANGE('A', 'Z');
constexpr CHARSET ALLLOWER = CHARRANGE('a', 'z');

struct OPTIONSTYPE {
    CHARSET THECHARSET = ALPHANUMERIC;
    bool ALLCAPS = false;
    bool ALLOWESC = false;
};

extern OPTIONSTYPE OPTIONS;  // set by the caller before each call; reset by every call
extern bool ESCAPED;         // the last input ended with Esc

void EASYINPUT_INIT();

// Edits a line of len characters at the cursor, typed text in fore on back; s receives it.
void INPUTSTRING(std::string& s, std::string_view startinput, int len, int fore, int back);
