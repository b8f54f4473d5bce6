/*
 * Checks how Quoted shows a text under three character sets: UTF-8, ASCII and Latin-1. Each test
 * sets its locale before any call, because the same bytes may be printable in one locale and need
 * escapes in another. It then runs a table of exact results through CheckAll and every byte value
 * through NoControlGetsThrough, giving the latter its own test for a C1 control in that encoding.
 */
#include "platform/text/shellquote.h"

#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/latin1locale.h"
#include "tests/support/localescope.h"
#include "tests/support/tempdir.h"

namespace {

using platform::From;
using platform::Plain;
using platform::Quoted;

// Plain settles the form of a text that needs no escapes, as it is or in double quotes; From says
// whether its bytes are in the locale's encoding or in UTF-8.
struct Case {
    std::string text;
    Plain plain;
    From from;
    std::string shown;
};

template <std::size_t N>
void CheckAll(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        // Names the failing row, with its control bytes made readable.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Quoted(c.text, c.plain, c.from), c.shown);
    }
}

// Every byte alone and amid text, as a name in the locale: nothing of it reaches the terminal
// as a C0 control or DEL, nor (with isC1 telling the output's C1 bytes) as a C1 control.
template <class IsC1>
void NoControlGetsThrough(IsC1 isC1) {
    // An int counter, since an unsigned char would never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const std::string name = "a" + std::string(1, static_cast<char>(b)) + "b";
        for (From from : {From::Locale, From::Utf8}) {
            const std::string shown = Quoted(name, Plain::Bare, from);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                // Where char is signed, bytes from 0x80 up would be negative and pass for controls
                // below 0x20.
                const auto c = static_cast<unsigned char>(shown[i]);
                EXPECT_FALSE(c < 0x20 || c == 0x7F || isC1(shown, i))
                    << "byte " << b << " shown as " << testing::PrintToString(shown);
            }
        }
    }
}

TEST(Quoted, UnderUtf8) {
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.Ok());
    // Control characters come out in octal or as short escapes, and bytes that form no valid
    // character in hex: the valid pair C2 9B gives \302\233, the lone E9 gives \xE9.
    const Case cases[] = {
        {"SMITH.LBL", Plain::Bare, From::Locale, "SMITH.LBL"},
        {"my labels/Zo\xC3\xAB.LBL", Plain::Bare, From::Locale, "my labels/Zo\xC3\xAB.LBL"},
        {"it's", Plain::Bare, From::Locale, "it's"},
        {"", Plain::Bare, From::Locale, "''"},
        {"\x1B]0;PWNED\a\x1B[2J.LBL", Plain::Bare, From::Locale, "$'\\033]0;PWNED\\a\\033[2J.LBL'"},
        {"it's\\a\n", Plain::Bare, From::Locale, "$'it\\'s\\\\a\\n'"},
        {"\b\t\v\f\r\x7F", Plain::Bare, From::Locale, "$'\\b\\t\\v\\f\\r\\177'"},
        {std::string("nul\0", 4), Plain::Bare, From::Locale, "$'nul\\000'"},
        {"csi \xC2\x9B", Plain::Bare, From::Locale, "$'csi \\302\\233'"},
        {"caf\xE9", Plain::Bare, From::Locale, "$'caf\\xE9'"},
        {"cut \xE2\x82", Plain::Bare, From::Locale, "$'cut \\xE2\\x82'"},
        {"LPT3", Plain::InQuotes, From::Locale, "\"LPT3\""},
        {"", Plain::InQuotes, From::Locale, "\"\""},
        {"a\"b", Plain::InQuotes, From::Locale, "$'a\"b'"},
        {"\r", Plain::InQuotes, From::Locale, "$'\\r'"},
        {"\xE2\x82\xAC 5", Plain::InQuotes, From::Utf8, "\"\xE2\x82\xAC 5\""},
        {"\xC2\x9B", Plain::InQuotes, From::Utf8, "$'\\302\\233'"},
    };
    CheckAll(cases);
    // Only the pair C2 80 to C2 9F is a C1 control here. The 82 inside the euro sign, E2 82 AC, is
    // an ordinary continuation byte.
    NoControlGetsThrough([](const std::string& s, std::size_t i) {
        return i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC2 &&
               static_cast<unsigned char>(s[i]) >= 0x80 && static_cast<unsigned char>(s[i]) < 0xA0;
    });
}

TEST(Quoted, UnderAscii) {
    LocaleScope locale("C");
    ASSERT_TRUE(locale.Ok());
    const Case cases[] = {
        {"a b.LBL", Plain::Bare, From::Locale, "a b.LBL"},
        {"Zo\xC3\xAB", Plain::Bare, From::Locale, "$'Zo\\xC3\\xAB'"},
        {"\xE2\x82\xAC", Plain::InQuotes, From::Utf8, "$'\\u20AC'"},
        {"\xF0\x9F\x98\x80!", Plain::Bare, From::Utf8, "$'\\U0001F600!'"},
        {"\xC0\xAF", Plain::Bare, From::Utf8, "$'\\xC0\\xAF'"},
    };
    CheckAll(cases);
    NoControlGetsThrough([](const std::string& s, std::size_t i) {
        return static_cast<unsigned char>(s[i]) >= 0x80;
    });
}

TEST(Quoted, UnderLatin1) {
    if (!HaveLocaledef()) GTEST_SKIP() << "localedef is not installed";
    TempDir folder;
    ASSERT_TRUE(BuildLatin1Locale(folder.Path()));
    const char* old = std::getenv("LOCPATH");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("LOCPATH", folder.Path().c_str(), 1);
    // Must be made while LOCPATH points to the folder, where the locale was just built. The
    // variable is put back before the ASSERT, so a failure does not leave it changed.
    LocaleScope locale(kLatin1Locale);
    if (old)
        setenv("LOCPATH", saved.c_str(), 1);
    else
        unsetenv("LOCPATH");
    ASSERT_TRUE(locale.Ok());
    // UTF-8 input is converted: C3 A9 becomes the single byte E9, and C2 9B becomes 9B, shown in
    // octal as \233.
    const Case cases[] = {
        {"caf\xE9.LBL", Plain::Bare, From::Locale, "caf\xE9.LBL"},
        {"csi \x9B", Plain::Bare, From::Locale, "$'csi \\233'"},
        {"caf\xC3\xA9", Plain::InQuotes, From::Utf8, "\"caf\xE9\""},
        {"csi \xC2\x9B", Plain::InQuotes, From::Utf8, "$'csi \\233'"},
        {"\xE2\x82\xAC", Plain::InQuotes, From::Utf8, "$'\\u20AC'"},
        {"caf\xE9", Plain::Bare, From::Utf8, "$'caf\\xE9'"},
    };
    CheckAll(cases);
    // In Latin-1 a C1 control is a single byte from 80 to 9F; those from A0 up may pass.
    NoControlGetsThrough([](const std::string& s, std::size_t i) {
        return static_cast<unsigned char>(s[i]) >= 0x80 && static_cast<unsigned char>(s[i]) < 0xA0;
    });
}

}  // namespace
