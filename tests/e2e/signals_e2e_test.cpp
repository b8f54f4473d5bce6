// Signals from outside and crashes while the real program is deep in a dialog or in a print
// run: the terminal comes back in its line mode (echo and canonical input, as `stty -a` shows
// it), with the cursor shown and the normal screen, and a printing command does not live on.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::Quote;
using e2e::TmuxPane;

#define SKIP_WITHOUT_TMUX() \
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

std::string Shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The pane's terminal modes as `stty -a` reports them, read from outside the pane.
std::string SttyOf(TmuxPane& pane) {
    return Shell("stty -a -F " + Quote(pane.Format("#{pane_tty}")) + " 2>&1");
}

// True when the mode word stands in the stty report switched on (not as "-word").
bool ModeOn(const std::string& stty, const std::string& word) {
    for (std::size_t at = stty.find(word); at != std::string::npos; at = stty.find(word, at + 1)) {
        const char before = at == 0 ? ' ' : stty[at - 1];
        const std::size_t end = at + word.size();
        const char after = end < stty.size() ? stty[end] : ' ';
        if ((before == ' ' || before == '\n') && (after == ' ' || after == '\n' || after == ';'))
            return true;
    }
    return false;
}

void ToMainMenu(TmuxPane& pane) {
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5", 7)) << pane.Dump();
}

void InLabelForm(TmuxPane& pane) {
    ToMainMenu(pane);
    pane.Literal("1");
    ASSERT_TRUE(pane.WaitFor("Input Label", 2)) << pane.Dump();
    pane.Literal("Ann Lee");
    ASSERT_TRUE(pane.WaitFor("Ann Lee")) << pane.Dump();
}

void AtQuitQuestion(TmuxPane& pane) {
    ToMainMenu(pane);
    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
}

void ExpectRestored(TmuxPane& pane, int sig) {
    ASSERT_TRUE(pane.WaitFor("EXIT=" + std::to_string(128 + sig))) << pane.Dump();
    EXPECT_TRUE(pane.WaitFor("TTY=SAME")) << pane.Dump();
    const std::string stty = SttyOf(pane);
    EXPECT_TRUE(ModeOn(stty, "echo")) << stty;
    EXPECT_TRUE(ModeOn(stty, "icanon")) << stty;
    EXPECT_TRUE(ModeOn(stty, "isig")) << stty;
    EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
}

TEST(Signals, EachFatalSignalInEachDialogGivesTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    const struct {
        int sig;
        const char* name;
        void (*reach)(TmuxPane&);
        const char* where;
    } cases[] = {
        {SIGTERM, "SIGTERM", InLabelForm, "label form"},
        {SIGHUP, "SIGHUP", InLabelForm, "label form"},
        {SIGINT, "SIGINT", AtQuitQuestion, "quit question"},
        {SIGQUIT, "SIGQUIT", ToMainMenu, "main menu"},
        {SIGSEGV, "SIGSEGV", InLabelForm, "label form"},
        {SIGABRT, "SIGABRT", ToMainMenu, "main menu"},
        {SIGFPE, "SIGFPE", AtQuitQuestion, "quit question"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in the " + c.where);
        TmuxPane pane;
        pane.Run(Quote(VANTOREL_BINARY));
        c.reach(pane);
        if (HasFatalFailure()) return;
        ASSERT_GT(pane.Pid(), 0);
        kill(pane.Pid(), c.sig);
        ExpectRestored(pane, c.sig);
    }
}

bool Alive(int pid) {
    struct stat st;
    return pid > 0 && stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 &&
           Shell("ps -o stat= -p " + std::to_string(pid)).find('Z') == std::string::npos;
}

// A print run to a command that takes its time: the program waits for the command to finish
// when the signal comes. The command must not go on by itself (a spooler would print the half
// of a run that it got). Disabled until the fatal-signal path of the terminal ends the open
// print run's command as a halt does: today the command, in a process group of its own, lives on.
TEST(Signals, APrintingCommandEndsWithTheProgram) {
    SKIP_WITHOUT_TMUX();
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        TmuxPane pane;
        const std::string childPid = pane.Dir() + "/command.pid";
        pane.Run(Quote(VANTOREL_BINARY),
                 {"VANTOREL_LPT1=|echo $$ > " + childPid + "; exec sleep 120"});
        ToMainMenu(pane);
        if (HasFatalFailure()) return;
        pane.Literal("6");  // the alignment test: the printer prompt, then one pattern
        ASSERT_TRUE(pane.WaitFor("Make sure printer is ON")) << pane.Dump();
        pane.Keys({"Enter"});
        int pid = 0;
        for (int i = 0; i < 100 && pid == 0; ++i) {
            std::ifstream(childPid) >> pid;
            if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(Alive(pid)) << "the printing command did not start\n" << pane.Dump();
        kill(pane.Pid(), sig);
        ExpectRestored(pane, sig);
        bool ended = false;
        for (int i = 0; i < 60 && !ended; ++i) {
            ended = !Alive(pid);
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(ended) << "the printing command " << pid << " outlived the program";
        if (!ended) kill(pid, SIGKILL);
    }
}

// A handler set before the terminal was taken (a sanitizer's) still gets the signal, after the
// terminal is back, and no other fatal signal runs the terminal's handler meanwhile.
TEST(Signals, AHandlerSetBeforeGetsTheSignal) {
    SKIP_WITHOUT_TMUX();
    for (int sig : {SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(sig);
        TmuxPane pane;
        pane.Run(Quote(std::string(VANTOREL_TOOLS_DIR) + "/chainsignal"));
        ASSERT_TRUE(pane.WaitFor("chainsignal: Q ends", 1)) << pane.Dump();
        ASSERT_GT(pane.Pid(), 0);
        kill(pane.Pid(), sig);
        // The SIGINT held back is delivered next, or the signal itself: either ends it.
        ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Dump();
        const std::string dump = pane.Dump();
        EXPECT_TRUE(dump.find("EXIT=" + std::to_string(128 + SIGINT)) != std::string::npos ||
                    dump.find("EXIT=" + std::to_string(128 + sig)) != std::string::npos)
            << dump;
        EXPECT_TRUE(pane.WaitFor("TTY=SAME")) << pane.Dump();
        EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
        EXPECT_EQ(e2e::ReadBytes(pane.Dir() + "/previous.txt"),
                  std::string(sig == SIGTERM ? "SIGTERM" : "SIGSEGV") + "\nSIGINT held back\n");
    }
}

}  // namespace
