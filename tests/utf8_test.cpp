/*
 * Checks how UTF-8 bytes are split into whole characters, malformed bytes and sequences cut off by
 * the end of the input. The table takes one NextUtf8 step on each string and compares DecodeUtf8
 * with it; the second test measures the leading run of whole characters with Utf8Prefix, whose
 * flag tells a cut ending from a malformed one.
 */
#include "platform/text/utf8.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using platform::NextUtf8;
using Kind = platform::Utf8Step::Kind;

TEST(Utf8, StepsOverCharactersMalformedBytesAndCutSequences) {
    struct Case {
        std::string_view bytes;
        Kind kind;
        std::size_t length;
        char32_t cp;
    } cases[] = {
        {"A", Kind::Char, 1, U'A'},
        {"\xC3\xA9x", Kind::Char, 2, U'\u00E9'},
        {"\xE2\x82\xAC", Kind::Char, 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", Kind::Char, 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", Kind::Char, 4, U'\U0010FFFF'},
        {"\x80", Kind::Malformed, 1, 0},
        {"\xC0\xAF", Kind::Malformed, 1, 0},          // overlong
        {"\xE0\x80\x80", Kind::Malformed, 1, 0},      // overlong
        {"\xED\xA0\x80", Kind::Malformed, 1, 0},      // a surrogate
        {"\xF4\x90\x80\x80", Kind::Malformed, 1, 0},  // beyond U+10FFFF
        {"\xE2\x82x", Kind::Malformed, 2, 0},         // skips the start, keeps the x
        {"\xF5", Kind::Malformed, 1, 0},
        {"\xE2\x82", Kind::Cut, 2, 0},
        {"\xF0", Kind::Cut, 1, 0},
    };
    for (const Case& c : cases) {
        const auto step = NextUtf8(c.bytes);
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.length, c.length);
        if (c.kind == Kind::Char) {
            // Only a whole character has a code point to compare; the zeros in the other rows are
            // fillers.
            EXPECT_EQ(step.cp, c.cp);
        }
        // Bytes after the first character do not matter: the row with a trailing x must still
        // decode.
        EXPECT_EQ(platform::DecodeUtf8(c.bytes).has_value(), c.kind == Kind::Char);
    }
}

TEST(Utf8, PrefixStopsAtTheFirstMalformedOrCutCharacter) {
    // Starts as true so that the first call has to clear it.
    bool cut = true;
    EXPECT_EQ(platform::Utf8Prefix("ab\xC3\xA9", cut), 4u);
    EXPECT_FALSE(cut);
    EXPECT_EQ(platform::Utf8Prefix("ab\xC3\xA9\xE2\x82", cut), 4u);
    EXPECT_TRUE(cut);
    // The literal is split because the hex escape would otherwise swallow the c and d as further
    // digits.
    EXPECT_EQ(platform::Utf8Prefix("ab\xFF"
                                   "cd",
                                   cut),
              2u);
    EXPECT_FALSE(cut);
}

}  // namespace
