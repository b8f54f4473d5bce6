/*
 * Steps through UTF-8 one character at a time, telling malformed bytes from a sequence that the
 * end of the text cuts short. Utf8Prefix repeats that step to measure how much of a text is valid,
 * with a fast path for ASCII.
 */
#include "platform/text/utf8.h"

#include <cstdint>
#include <cstring>

namespace platform {

// s must not be empty, since its first byte is read unchecked.
Utf8Step NextUtf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {Utf8Step::Kind::Char, 1, b0};
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;   // overlong
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;   // overlong
        if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return {Utf8Step::Kind::Malformed, 1, 0};
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k == s.size()) return {Utf8Step::Kind::Cut, k, 0};
        const auto b = static_cast<unsigned char>(s[k]);
        // The length k leaves out the offending byte, so after E2 41 the next step reads 41 as a
        // character.
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
            return {Utf8Step::Kind::Malformed, k, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Utf8Step::Kind::Char, length, cp};
}

std::size_t Utf8Prefix(std::string_view s, bool& cut) {
    cut = false;
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII eight bytes at a time: no byte has its high bit set.
        std::uint64_t word;
        if (s.size() - i >= sizeof word) {
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Step step = NextUtf8(s.substr(i));
        if (step.kind != Utf8Step::Kind::Char) {
            cut = step.kind == Utf8Step::Kind::Cut;
            return i;
        }
        i += step.length;
    }
    return i;
}

}  // namespace platform
