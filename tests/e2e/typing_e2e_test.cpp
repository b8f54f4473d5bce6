// Text typed beyond ASCII in a real terminal (tmux sends it as UTF-8): stored as the PC's bytes.
#include <gtest/gtest.h>

#include <string>

#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;

TEST(Typing, AccentedNameInTheLabelFormIsSavedInPcBytes) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    pane.Literal("1");
    ASSERT_TRUE(pane.WaitFor("Input Label", 2)) << pane.Dump();
    pane.Literal("Jos\u00e9 M\u00fcller");
    pane.Keys({"Down"});
    pane.Literal("Stra\u00dfe \u00a3 \u00f1 \u20ac");  // the euro sign has no PC byte
    ASSERT_TRUE(pane.WaitFor("Jos\u00e9 M\u00fcller", 4)) << pane.Dump();
    pane.Keys({"F1"});
    ASSERT_TRUE(pane.WaitFor("What would you like to do?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Would you like to save this label to disk?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("(Press [ENTER] for ~): ", 5)) << pane.Dump();
    pane.Keys({"Enter"});
    pane.Literal("jose");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Do you want to print this label?")) << pane.Dump();
    const std::string name = "\x4A\x6F\x73\x82\x20\x4D\x81\x6C\x6C\x65\x72";
    EXPECT_EQ(e2e::ReadBytes(pane.dir() + "/JOSE.LBL"),
              e2e::Line(name) + e2e::Line("Stra\xE1" "e \x9C \xA4 ") + e2e::Line("") +
                  e2e::Line(""));
}

}  // namespace
