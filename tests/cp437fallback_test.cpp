/*
 * Checks the text that stands in for a Unicode character when it is written in CP437. NearestText
 * maps one character and tells whether it had to be replaced: a character with its own CP437 byte
 * yields that byte, an accented letter CP437 lacks its nearest letter, some signs a few
 * characters, and others "?". NearestWriter gives the same results over a run of characters,
 * appending to the caller's string and counting the replacements.
 */
#include "platform/text/cp437fallback.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/cp437.h"

namespace {

using platform::cp437::NearestText;

// A letter keeps the part of its accent that CP437 can show: ế becomes ê (0x88), but the capital Ế
// becomes a plain E, since CP437 has no capital with a circumflex.
TEST(Cp437Fallback, NearestTextOfCharactersCp437Lacks) {
    struct {
        char32_t cp;
        std::string bytes;
    } cases[] =
        {
            {U'ř', "r"},    {U'Ł', "L"},    {U'ł', "l"},  {U'ş', "s"},   {U'ț', "t"},
            {U'đ', "d"},    {U'Ø', "O"},    {U'ő', "o"},  {U'Ÿ', "Y"},   {U'ı', "i"},
            {U'ǘ', "\x81"},  // ü keeps its diaeresis
            {U'ấ', "\x83"}, {U'ế', "\x88"}, {U'ệ', "e"},  {U'ư', "u"},   {U'ơ', "o"},
            {U'Ế', "E"},    {U'ỹ', "y"},    {U'À', "A"},  {U'ɏ', "y"},   {U'Ḁ', "A"},
            {U'ỿ', "y"},  // the ends of the letter table
            {U'€', "EUR"},  {U'“', "\""},   {U'”', "\""}, {U'„', "\""},  {U'‘', "'"},
            {U'’', "'"},    {U'–', "-"},    {U'—', "-"},  {U'…', "..."}, {U'Œ', "OE"},
            {U'œ', "oe"},   {U'ǆ', "dz"},   {U'Ʃ', "?"},  {U'中', "?"},  {U'😀', "?"},
            {0x0007, "?"},  {0xFEFF, "?"},
        };
    for (const auto& c : cases) {
        platform::cp437::Nearest n = NearestText(c.cp);
        EXPECT_EQ(std::string(n.bytes), c.bytes) << "U+" << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_TRUE(n.replaced) << "U+" << std::hex << static_cast<unsigned>(c.cp);
    }
}

TEST(Cp437Fallback, CharactersCp437HasAreTheirOwnByte) {
    for (char32_t cp : {U'A', U'ü', U'É', U'ß', U'£', U'░', U'α', U'¿'}) {
        platform::cp437::Nearest n = NearestText(cp);
        ASSERT_EQ(n.bytes.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(n.bytes[0]), platform::cp437::FromCodePoint(cp));
        EXPECT_FALSE(n.replaced);
    }
}

// Whatever the table says, a label never gets a control byte from it.
TEST(Cp437Fallback, EveryLatinLetterBecomesPrintableText) {
    for (char32_t cp = 0xA0; cp < 0x1F00; ++cp) {
        // Jumps from U+024F to U+1E00, so the loop covers 0xA0 to 0x24F and 0x1E00 to 0x1EFF.
        if (cp == 0x250) cp = 0x1E00;
        platform::cp437::Nearest n = NearestText(cp);
        EXPECT_EQ(n.replaced, platform::cp437::FromCodePoint(cp) < 0);
        if (!n.replaced) continue;  // CP437's own glyphs include 0x14 and 0x15 (¶ and §)
        ASSERT_FALSE(n.bytes.empty());
        for (char b : n.bytes) {
            auto u = static_cast<unsigned char>(b);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
}

TEST(Cp437Fallback, WriterCountsReplacements) {
    platform::cp437::NearestWriter writer;
    std::string out;
    for (char32_t cp : std::u32string_view(U"Müller € ř…")) writer.Append(cp, out);
    EXPECT_EQ(out, "M\x81ller EUR r...");
    // €, ř and … count once each, although two of them write three characters; ü has its own byte
    // and does not count.
    EXPECT_EQ(writer.Replaced(), 3u);
}

}  // namespace
