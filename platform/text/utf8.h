// One UTF-8 character read from the front of a text.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace platform {

// The code point and length of the UTF-8 character at the front of s (not empty), or nothing
// when the bytes are not well-formed UTF-8 (overlong forms and surrogates included).
inline std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return std::pair{char32_t{b0}, std::size_t{1}};
    const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || s.size() < len) return std::nullopt;
    char32_t cp = b0 & (0x3F >> (len - 1));
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair{cp, len};
}

}  // namespace platform
