// One short batch typed, printed to a file and dropped by the real program in a real terminal.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;

using e2e::Line;
using e2e::ReadBytes;

// Each key press follows a wait for the text that shows the program is ready for it; keys sent
// earlier could land on the wrong screen. A failed wait dumps the pane to show where it stopped.
TEST(BatchTerminal, OneShortBatchPrintedToAFile) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;  // the program starts in the pane's directory, which is also its home
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // program starts.
    std::ofstream(pane.Dir() + "/ann.lbl", std::ios::binary)
        << Line("Ann Lee") + Line("12 Main St") + Line("Springfield") + Line("");
    const std::string printer = pane.Dir() + "/lpt1.prn";
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"VANTOREL_LPT1=" + printer});
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5", 7)) << pane.Dump();

    pane.Literal("4");
    ASSERT_TRUE(pane.WaitFor("You may enter up to -150- labels.", 3)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor("1.    Path : ~", 7)) << pane.Dump();
    pane.Keys({"Enter"});
    pane.Literal("ann");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("How many? :", 7)) << pane.Dump();
    pane.Literal("2");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("2.    Path : ~/", 8)) << pane.Dump();
    // Leaving the second path empty ends the batch with one entry of two copies.
    pane.Keys({"Enter", "Enter"});
    ASSERT_TRUE(pane.WaitFor("Batch Statistics", 2)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor(": 2 label(s)", 5)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Make sure printer is ON, and ON-LINE and paper is adjusted.", 11))
        << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Print/Edit this Batch Again")) << pane.Dump();
    // One label takes six printed lines: three with text, one of four spaces and two empty ones.
    // Two copies give this block twice.
    const std::string pitch = "Ann Lee\r\n12 Main St\r\nSpringfield\r\n    \r\n\r\n\r\n";
    // The program is still running here, so the bytes must have reached the file by the time the
    // menu appears.
    EXPECT_EQ(ReadBytes(printer), pitch + pitch);
    pane.Keys({"Down", "Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5", 7)) << pane.Dump();

    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
}

}  // namespace
