// Text typed beyond ASCII in a real terminal (tmux sends it as UTF-8): stored as the PC's bytes,
// and a file name made in the locale's charset.
#include <string>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;

TEST(Typing, AccentedNameInTheLabelFormIsSavedInPcBytes) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    // The euro sign has no PC byte.
    ASSERT_TRUE(pane.TypeAndSaveLabel({"Jos\u00e9 M\u00fcller", "Stra\u00dfe \u00a3 \u00f1 \u20ac"},
                                      "jose"))
        << pane.Dump();
    const std::string name = "\x4A\x6F\x73\x82\x20\x4D\x81\x6C\x6C\x65\x72";
    EXPECT_EQ(e2e::ReadBytes(pane.Dir() + "/JOSE.LBL"), e2e::Line(name) +
                                                            e2e::Line("Stra\xE1"
                                                                      "e \x9C \xA4 ") +
                                                            e2e::Line("") + e2e::Line(""));
}

TEST(Typing, AccentedSaveNameIsMadeInTheLocaleCharset) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    // The PC's u-umlaut (0x81) typed in the name becomes its UTF-8 form on the host.
    ASSERT_TRUE(pane.TypeAndSaveLabel({"Anna"}, "m\u00fcller")) << pane.Dump();
    EXPECT_EQ(e2e::ReadBytes(pane.Dir() + "/M\xC3\xBCLLER.LBL"),
              e2e::Line("Anna") + e2e::Line("") + e2e::Line("") + e2e::Line(""));
}

}  // namespace
