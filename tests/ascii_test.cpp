/*
 * Checks the case helpers on plain letters, on bytes above 127, and on texts shorter than the
 * prefix or ending sought.
 */
#include "platform/text/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, OnlyTheLettersAToZChange) {
    EXPECT_EQ(platform::AsciiUpper("lpt2 a-z"), "LPT2 A-Z");
    // The signs @ [ ` { stand directly before and after the two letter ranges, so a range check
    // off by one would change them.
    EXPECT_EQ(platform::AsciiLower("LPT2 A-Z@[`{"), "lpt2 a-z@[`{");
    EXPECT_EQ(platform::AsciiUpper(""), "");
    // CP437 accented letters and UTF-8 bytes stay, whatever the locale's own case rules.
    EXPECT_EQ(platform::AsciiUpper("\x84\xa4\xc3\xa9"), "\x84\xa4\xc3\xa9");
    EXPECT_EQ(platform::AsciiLower("\x8e\xa5\xc3\x89"), "\x8e\xa5\xc3\x89");
}

TEST(AsciiCase, ComparesWholeTextsStartsAndEndings) {
    EXPECT_TRUE(platform::EqualsIgnoringCase("Tab", "TAB"));
    EXPECT_FALSE(platform::EqualsIgnoringCase("TAB", "TABS"));
    EXPECT_FALSE(platform::EqualsIgnoringCase("\x84", "\x8e"));  // CP437 a-umlaut and its capital
    EXPECT_TRUE(platform::EndsWithIgnoringCase("home/Art.lbl", ".LBL"));
    // The text is shorter than the ending, so the answer must be false without reading before its
    // start.
    EXPECT_FALSE(platform::EndsWithIgnoringCase("LBL", ".LBL"));
    EXPECT_TRUE(platform::StartsWithIgnoringCase("SEP=;", "sep="));
    EXPECT_FALSE(platform::StartsWithIgnoringCase("se", "sep="));
}

}  // namespace
