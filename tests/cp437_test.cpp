#include "platform/text/cp437.h"

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace platform::cp437;

TEST(Cp437, GlyphsOfTheProgramsCharacters) {
    EXPECT_STREQ(Utf8(177), "\xe2\x96\x92");  // the backdrop's medium shade
    EXPECT_STREQ(Utf8(223), "\xe2\x96\x80");  // the menus' top edge
    EXPECT_STREQ(Utf8(196), "\xe2\x94\x80");  // the rule
    EXPECT_STREQ(Utf8(201), "\xe2\x95\x94");  // double frame corner
    EXPECT_STREQ(Utf8(16), "\xe2\x96\xba");   // the highlight marker
    EXPECT_STREQ(Utf8(1), "\xe2\x98\xba");
    EXPECT_STREQ(Utf8(127), "\xe2\x8c\x82");
    EXPECT_STREQ(Utf8(130), "\xc3\xa9");
    EXPECT_STREQ(Utf8('A'), "A");
}

// No byte may reach the terminal as a control code, and every glyph takes one column.
TEST(Cp437, EveryGlyphIsPrintableAndOneColumnWide) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    bool wide = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    for (int b = 0; b < 256; ++b) {
        const char* s = Utf8(static_cast<uint8_t>(b));
        ASSERT_GT(std::strlen(s), 0u) << b;
        char32_t cp = CodePoint(static_cast<uint8_t>(b));
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
        if (wide) {
            EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp)), 1) << "byte " << b;
        }
        Fallback f = Ascii(static_cast<uint8_t>(b));
        EXPECT_TRUE(f.ch >= 0x20 && f.ch < 0x7F) << "fallback of byte " << b;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, FallbackDrawsBoxesWithLineDrawing) {
    struct {
        uint8_t b;
        char ch;
        bool lineDrawing;
    } cases[] = {
        {196, 'q', true},  {205, 'q', true},  {179, 'x', true},  {186, 'x', true},
        {201, 'l', true},  {187, 'k', true},  {200, 'm', true},  {188, 'j', true},
        {218, 'l', true},  {217, 'j', true},  {177, 'a', true},  {176, ':', false},
        {178, '#', false}, {130, 'e', false}, {'x', 'x', false},
    };
    for (auto c : cases) {
        Fallback f = Ascii(c.b);
        EXPECT_EQ(f.ch, c.ch) << "byte " << int(c.b);
        EXPECT_EQ(f.lineDrawing, c.lineDrawing) << "byte " << int(c.b);
    }
}

TEST(Cp437, TypedCharactersFindTheirByte) {
    for (int b = 0x20; b < 256; ++b)
        EXPECT_EQ(FromCodePoint(CodePoint(static_cast<uint8_t>(b))), b) << "byte " << b;
    EXPECT_EQ(FromCodePoint(0xA0), 0xFF);   // no-break space
    EXPECT_EQ(FromCodePoint(0x3B2), 0xE1);  // Greek beta, drawn as the sharp s
    EXPECT_EQ(FromCodePoint(0x20AC), -1);   // the euro sign has no PC glyph
}

}  // namespace
