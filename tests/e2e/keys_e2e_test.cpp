// Keys as a real terminal sends them (tmux on a private socket), through to the dialogs.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;

// Alt with a digit, a semicolon or Enter comes as Esc and the key's own byte: one key, which the
// main menu ignores. Taken as two, the Esc would run the highlighted choice 3 and the digit be
// typed into its path question.
TEST(KeysTerminal, AltWithADigitAtTheMainMenuDoesNothing) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    pane.Run(e2e::Quote(VANTOREL_BINARY));
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    pane.Keys({"Down", "Down"});
    for (const char* alt : {"M-1", "M-;", "M-Enter"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pane.Keys({alt});
    }
    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    EXPECT_FALSE(pane.WaitFor("Input the path", 0, 200)) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
}

}  // namespace
