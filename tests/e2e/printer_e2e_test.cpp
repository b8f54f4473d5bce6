// Printing to a named pipe read by cat, and a destination that cannot be opened, by the real
// program in a real terminal.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::ReadBytes;
using e2e::TmuxPane;

// The manual printed to a named pipe: the status test before the printout leaves cat reading,
// and cat gets the whole manual and then its end.
TEST(PrinterTerminal, ANamedPipeWithCatGetsTheWholePrintout) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    const std::string manual = ReadBytes(VANTOREL_SOURCE_DIR "/VANTOR.DOC");
    ASSERT_FALSE(manual.empty());
    const std::string dir = pane.Dir(), fifo = dir + "/printer.fifo", got = dir + "/got";
    ASSERT_EQ(symlink(VANTOREL_SOURCE_DIR "/VANTOR.DOC", (dir + "/VANTOR.DOC").c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sh = "sh", dashc = "-c",
                cmd = "exec cat " + e2e::Quote(fifo) + " > " + e2e::Quote(got);
    char* argv[] = {sh.data(), dashc.data(), cmd.data(), nullptr};
    pid_t cat = 0;
    ASSERT_EQ(posix_spawn(&cat, "/bin/sh", nullptr, nullptr, argv, environ), 0);

    pane.Run(e2e::Quote(VANTOREL_BINARY), {"VANTOREL_LPT1=" + fifo});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    pane.Literal("7");
    ASSERT_TRUE(pane.WaitFor("What would you like to do?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Please ready the printer", 1)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Ready the printer", 2)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5", 0, 10000)) << pane.Dump();

    int st = 0;
    pid_t ended = 0;
    for (int i = 0; i < 500 && ended == 0; ++i) {
        ended = waitpid(cat, &st, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) kill(cat, SIGKILL), waitpid(cat, &st, 0);
    EXPECT_EQ(ended, cat) << "cat never saw the end of the printout";
    EXPECT_EQ(ReadBytes(got), manual);

    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
}

// A printer file in a folder that is not there: the not-ready prompt says so on row 12.
TEST(PrinterTerminal, TheNotReadyPromptTellsWhyTheFileCannotBeOpened) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    const std::string printer = pane.Dir() + "/missing/x.prn";
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"VANTOREL_LPT1=" + printer});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    pane.Literal("6");  // the alignment test
    ASSERT_TRUE(pane.WaitFor("Make sure printer is ON, and ON-LINE and paper is adjusted.", 4))
        << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("The Printer is not responding.", 10)) << pane.Dump();
    const std::string reason = ("LPT1 = " + printer + ": No such file or directory").substr(0, 76);
    EXPECT_TRUE(pane.WaitFor(reason, 12)) << pane.Dump();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.WaitFor("Would you like to align the labels again?")) << pane.Dump();
    pane.Keys({"Down", "Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();
    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
    struct stat st {};
    EXPECT_NE(stat((pane.Dir() + "/missing").c_str(), &st), 0);
}

// The settings file reaches the full screen: the port menu shows the destination it names, the
// stock question is still asked, and a fault of the file is told once the terminal
// is given back.
TEST(PrinterTerminal, TheSettingsFileReachesTheFullScreen) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    const std::string printer = pane.Dir() + "/set.prn";
    const std::string settings = pane.Dir() + "/vantorel.toml";
    std::ofstream(settings) << "[ports]\nLPT1 = \"" << printer << "\"\nLPT3 = \"x\"\n"
                            << "[stock]\nacross = 2\n";
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"VANTOREL_SETTINGS=" + settings});
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("8 - Quit from Vantorel and Exit to DOS", 18)) << pane.Dump();
    pane.Literal("5");
    ASSERT_TRUE(pane.WaitFor("LPT1 = " + printer)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();
    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
    // The unknown key alone is left out, and said once.
    const std::string dump = pane.Dump();
    const std::string said =
        "vantorel: ~/vantorel.toml:3: ports.LPT3 is not a setting";  // HOME: the pane's folder
    EXPECT_NE(dump.find(said), std::string::npos) << dump;
    EXPECT_EQ(dump.find(said), dump.rfind(said)) << dump;
}

}  // namespace
