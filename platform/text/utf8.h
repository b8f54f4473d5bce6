// UTF-8 read one character at a time: from text that may go on past its end (typed keys, a
// list read in chunks) and from a whole string.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {

// The character at the front of some bytes that may continue beyond them.
struct Utf8Step {
    enum class Kind { Char, Malformed, Cut };
    Kind kind = Kind::Malformed;
    // Char: the character's bytes. Malformed: the bytes to skip, at least one (the longest
    // start of a sequence that no well-formed character has). Cut: all the bytes, which begin a
    // character that their end interrupts.
    std::size_t length = 1;
    char32_t cp = 0;  // for a Char
};

// The step at the front of s (not empty). Well-formed means the shortest form of a code point
// up to U+10FFFF that is no surrogate.
Utf8Step NextUtf8(std::string_view s);

// The code point and length of the character at the front of s (not empty), or nothing when the
// bytes there are not well-formed UTF-8 (a sequence cut by the end of s included).
inline std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return std::pair{char32_t{b0}, std::size_t{1}};
    const Utf8Step step = NextUtf8(s);
    if (step.kind != Utf8Step::Kind::Char) return std::nullopt;
    return std::pair{step.cp, step.length};
}

// The length of the longest prefix of s that is well-formed UTF-8; cut is set when the bytes
// after it begin a character that the end of s interrupts.
std::size_t Utf8Prefix(std::string_view s, bool& cut);

}  // namespace platform
