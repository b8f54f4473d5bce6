// The real program and the key-echo tool in a real terminal (tmux on a private socket).
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::PaneCell;
using e2e::Quote;
using e2e::TmuxPane;

#define SKIP_WITHOUT_TMUX() \
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

std::string Program() { return Quote(VANTOREL_BINARY); }
std::string Tool(const std::string& name) {
    return Quote(std::string(VANTOREL_TOOLS_DIR) + "/" + name);
}

// The terminal's colour numbers of the PC colours the menus use.
constexpr int kRed = 1, kBlue = 4, kLightGrey = 7, kLightCyan = 14, kWhite = 15;

// The glyphs of n cells from (col, row), both 1-based.
std::string TextAt(const std::vector<std::vector<PaneCell>>& cells, int row, int col, int n) {
    std::string r;
    if (row >= static_cast<int>(cells.size())) return r;
    for (int c = col; c < col + n && c <= static_cast<int>(cells[row].size()); ++c)
        r += cells[row][c - 1].ch;
    return r;
}

// The column (1-based) where the text starts on the row, 0 when it is not there.
int ColumnOf(const std::vector<std::vector<PaneCell>>& cells, int row, const std::string& text) {
    if (row >= static_cast<int>(cells.size())) return 0;
    int n = static_cast<int>(cells[row].size());
    for (int c = 1; c <= n; ++c) {
        std::string s;
        for (int k = c; k <= n && s.size() < text.size(); ++k) s += cells[row][k - 1].ch;
        if (s == text) return c;
    }
    return 0;
}

// Whether the pane reports the mouse in the SGR form and at all: "11" while the program has
// the mouse, "00" when it has given it back.
constexpr const char* kMouseFlags = "#{mouse_sgr_flag}#{mouse_standard_flag}";

// The program gave the terminal back: its script went on, the terminal's modes are as they
// were, the normal screen is back, the cursor shows and the mouse is no longer reported.
void ExpectRestored(TmuxPane& pane, const std::string& exitLine) {
    ASSERT_TRUE(pane.WaitFor(exitLine)) << pane.Dump();
    EXPECT_TRUE(pane.WaitFor("TTY=SAME")) << pane.Dump();
    EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(pane.Format(kMouseFlags), "00");
}

TEST(Terminal, MainMenuAtItsPlaceInItsColoursThenQuit) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Program());
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    auto cells = pane.Cells();
    std::string dump = pane.Dump();

    // The box: top edge on row 6 (the backdrop above it), headings on 7 and 8, items on 11
    // to 18 in one column, its last row 19, the shadow below it on row 20.
    EXPECT_EQ(ColumnOf(cells, 5, "\u2580"), 0) << dump;
    int left = ColumnOf(cells, 6, "\u2580");
    ASSERT_GT(left, 1) << dump;
    EXPECT_GT(ColumnOf(cells, 7, "Vantorel v2.5"), left) << dump;
    EXPECT_GT(ColumnOf(cells, 8, "Main Menu"), left) << dump;
    int text = ColumnOf(cells, 11, "1 - Print and/or Save Label(s)");
    ASSERT_GT(text, left) << dump;
    for (int k = 2; k <= 8; ++k)
        EXPECT_EQ(ColumnOf(cells, 10 + k, std::to_string(k) + " - "), text) << "item " << k << "\n"
                                                                            << dump;
    EXPECT_EQ(cells[19][text - 1].ch, " ");
    EXPECT_EQ(cells[19][text - 1].bg, kBlue) << "row 19 is the box's last row";
    EXPECT_EQ(cells[20][text - 1].bg, 0) << "row 20 is the shadow";
    EXPECT_EQ(cells[1][0].ch, "\u2592") << "the backdrop";
    EXPECT_EQ(cells[1][0].fg, kWhite);
    EXPECT_EQ(cells[1][0].bg, kBlue);

    // The highlight: the marker in light cyan and the text in white, both on red; the other
    // items light grey on blue.
    const PaneCell& marker = cells[11][text - 2];
    EXPECT_EQ(marker.ch, "\u25ba");
    EXPECT_EQ(marker.fg, kLightCyan);
    EXPECT_EQ(marker.bg, kRed);
    EXPECT_EQ(cells[11][text - 1].fg, kWhite);
    EXPECT_EQ(cells[11][text - 1].bg, kRed);
    EXPECT_EQ(cells[12][text - 1].fg, kLightGrey);
    EXPECT_EQ(cells[12][text - 1].bg, kBlue);
    EXPECT_EQ(cells[12][text - 2].ch, " ");

    // Down moves the highlight; Ctrl+C does not end the program, which still takes keys.
    pane.Keys({"Down"});
    pane.Keys({"C-c"});
    pane.Keys({"Down"});
    bool moved = false;
    for (int i = 0; i < 100 && !moved; ++i)
        moved = TextAt(pane.Cells(), 13, text - 1, 1) == "\u25ba";
    EXPECT_TRUE(moved) << pane.Dump();
    EXPECT_EQ(TextAt(pane.Cells(), 11, text - 1, 1), " ");

    // Quit: 8, and "Yes" is highlighted first.
    pane.Keys({"8"});
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    ExpectRestored(pane, "EXIT=0");
}

TEST(Terminal, KeysArriveAsTheirCodes) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Tool("keyecho"));
    ASSERT_TRUE(pane.WaitFor("keyecho", 1)) << pane.Dump();
    const struct {
        const char* key;
        const char* code;  // a one-part key's byte, or 0 and a two-part key's scan code
    } cases[] = {
        {"F1", "0 59"},    {"F10", "0 68"},     {"Up", "0 72"},       {"Down", "0 80"},
        {"Left", "0 75"},  {"Right", "0 77"},   {"Home", "0 71"},     {"End", "0 79"},
        {"PPage", "0 73"}, {"NPage", "0 81"},   {"IC", "0 82"},       {"DC", "0 83"},
        {"BTab", "0 15"},  {"C-Left", "0 115"}, {"C-Right", "0 116"}, {"Escape", "27"},
        {"M-d", "0 32"},   {"M-e", "0 18"},     {"Escape", "27"},     {"C-c", "3"},
        {"BSpace", "8"},   {"Tab", "9"},        {"Enter", "13"},      {"C-Space", "0 3"},
    };
    // Each key is sent once the one before has shown, so an Esc is never taken for Alt.
    for (const auto& c : cases) {
        pane.Keys({c.key});
        EXPECT_TRUE(pane.WaitForLastRow(std::string("KEY ") + c.code))
            << c.key << " should give " << c.code << "\n"
            << pane.Dump();
    }
    pane.Literal("\u00e9");  // typed UTF-8 becomes the PC's e acute
    EXPECT_TRUE(pane.WaitForLastRow("KEY 130")) << pane.Dump();
    pane.Keys({"Q"});
    ExpectRestored(pane, "EXIT=0");
}

// Esc alone is a key once the wait for the rest of a sequence is over; VANTOREL_ESCDELAY makes
// that wait longer, so that an Esc and a letter typed 300 ms apart are then Alt+letter.
TEST(Terminal, EscDelaySettingLengthensTheWaitForASequence) {
    SKIP_WITHOUT_TMUX();
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> rows;  // the key lines shown, in order
    } cases[] = {
        {{}, {"KEY 27", "KEY 100"}},
        {{"VANTOREL_ESCDELAY=3000"}, {"KEY 0 32"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.empty() ? "default" : c.env[0]);
        TmuxPane pane;
        pane.Run(Tool("keyecho"), c.env);
        ASSERT_TRUE(pane.WaitFor("keyecho", 1)) << pane.Dump();
        pane.Keys({"Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pane.Literal("d");
        ASSERT_TRUE(pane.WaitForLastRow(c.rows.back())) << pane.Dump();
        std::vector<std::string> keys;  // every key line shown
        for (std::string row : pane.Rows())
            if (row.rfind("KEY ", 0) == 0) keys.push_back(row.erase(row.find_last_not_of(' ') + 1));
        EXPECT_EQ(keys, c.rows) << pane.Dump();
    }
}

// A pending ESC byte counts as a waiting key at once, long before the wait for the rest of a
// sequence is over; reading it then gives Esc.
TEST(Terminal, KeyWaitingTestSeesAPendingEscAtOnce) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Tool("keyecho"), {"VANTOREL_ESCDELAY=2000"});
    ASSERT_TRUE(pane.WaitFor("keyecho", 1)) << pane.Dump();
    pane.Literal("W");
    ASSERT_TRUE(pane.WaitForLastRow("POLLING")) << pane.Dump();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.WaitForLastRow("WAITING", 1000)) << pane.Dump();
    EXPECT_TRUE(pane.WaitForLastRow("KEY 27", 6000)) << pane.Dump();
}

TEST(Terminal, TooSmallShowsANoticeAndKeepsTheKeys) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Tool("keyecho"));
    ASSERT_TRUE(pane.WaitFor("keyecho", 1)) << pane.Dump();
    pane.Resize(60, 20);
    ASSERT_TRUE(pane.WaitFor("Please enlarge the terminal")) << pane.Dump();
    pane.Literal("a");
    pane.Resize(80, 25);
    EXPECT_TRUE(pane.WaitFor("keyecho", 1)) << pane.Dump();
    EXPECT_TRUE(pane.WaitForLastRow("KEY 97")) << pane.Dump();
}

// The program started in a pane of the given size (the pane is made 80x25).
void StartInSize(TmuxPane& pane, int cols, int rows) {
    pane.Run("sh -c " + Quote("read go; exec " + Program()));
    pane.Resize(cols, rows);
    pane.Keys({"Enter"});
}

// 80x24, the size most terminals open with: the notice says that Ctrl+C quits, and it does.
TEST(Terminal, CtrlCAtTheTooSmallNoticeQuits) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    StartInSize(pane, 80, 24);
    ASSERT_TRUE(pane.WaitFor("Please enlarge the terminal", 1)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor("to 80 x 25 (now 80 x 24).", 2)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor("Ctrl+C quits.", 3)) << pane.Dump();
    pane.Keys({"C-c"});
    ExpectRestored(pane, "EXIT=0");
}

// A larger terminal shows the screen in its middle.
TEST(Terminal, LargerTerminalShowsTheScreenCentred) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    StartInSize(pane, 100, 31);
    // The title's prompt (row 24, column 26 of the screen) three rows and ten columns further
    // on, and nothing in the margins.
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 27)) << pane.Dump();
    auto cells = pane.Cells();
    EXPECT_EQ(ColumnOf(cells, 27, "<Press Any Key to Continue>"), 36) << pane.Dump();
    auto blank = [](const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; };
    for (int row : {1, 2, 3, 29, 30, 31}) EXPECT_TRUE(blank(TextAt(cells, row, 1, 100))) << row;
    for (int row = 4; row <= 28; ++row) {
        EXPECT_TRUE(blank(TextAt(cells, row, 1, 10))) << "row " << row;
        EXPECT_TRUE(blank(TextAt(cells, row, 91, 10))) << "row " << row;
    }
}

// The mouse is reported while the program runs; a click on a main menu item chooses it, on a
// terminal larger than the screen too (the screen in its middle), and a click beside the
// items does nothing.
TEST(Terminal, AClickChoosesAMenuItem) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Program());
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    EXPECT_EQ(pane.Format(kMouseFlags), "11");
    pane.Resize(100, 31);
    ASSERT_TRUE(pane.WaitFor("- Quit from Vantorel and Exit to DOS", 21)) << pane.Dump();
    const auto cells = pane.Cells();
    const int quitX = ColumnOf(cells, 21, "- Quit from Vantorel");
    ASSERT_GT(quitX, 0) << pane.Dump();
    pane.Click(1, 1);       // beside the screen
    pane.Click(quitX, 11);  // on the menu's second heading
    pane.Click(quitX + 4, 21);
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    int yesRow = 0;
    for (int row = 1; row <= 31 && !yesRow; ++row)
        if (pane.Rows()[row].find("Yes") != std::string::npos) yesRow = row;
    ASSERT_GT(yesRow, 0) << pane.Dump();
    pane.Click(ColumnOf(pane.Cells(), yesRow, "Yes"), yesRow);
    ExpectRestored(pane, "EXIT=0");
}

// A stop from outside gives the terminal back, the mouse with it, and continuing takes it
// again with the screen as it was.
TEST(Terminal, AStopGivesTheTerminalBackUntilItContinues) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Program());
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    ASSERT_GT(pane.Pid(), 0);
    kill(pane.Pid(), SIGTSTP);
    auto waitForFlags = [&pane](const std::string& want) {
        for (int i = 0; i < 200 && pane.Format(kMouseFlags) != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pane.Format(kMouseFlags) == want;
    };
    EXPECT_TRUE(waitForFlags("00"));
    EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
    kill(pane.Pid(), SIGCONT);
    EXPECT_TRUE(waitForFlags("11"));
    EXPECT_EQ(pane.Format("#{alternate_on}"), "1");
    EXPECT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
}

TEST(Terminal, SignalsFromOutsideRestoreTheTerminal) {
    SKIP_WITHOUT_TMUX();
    const struct {
        int sig;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"},        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},
                 {SIGSEGV, "SIGSEGV"},        {SIGUSR1, "SIGUSR1"}, {SIGXFSZ, "SIGXFSZ"},
                 {SIGRTMIN + 1, "SIGRTMIN+1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxPane pane;
        pane.Run(Program());
        ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
        ASSERT_GT(pane.Pid(), 0);
        kill(pane.Pid(), c.sig);
        ExpectRestored(pane, "EXIT=" + std::to_string(128 + c.sig));
    }
}

// A signal the program was started with ignored (as nohup does) stays ignored.
TEST(Terminal, SignalsIgnoredAtStartStayIgnored) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run("sh -c " + Quote("trap '' HUP; exec " + Program()));
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    ASSERT_GT(pane.Pid(), 0);
    kill(pane.Pid(), SIGHUP);
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
    EXPECT_EQ(kill(pane.Pid(), 0), 0) << "the program still runs";
}

// The terminal hangs up under a program that ignores the hangup (as under nohup): its input
// has ended, which is the input/output error stop, with its one-line report and exit code.
TEST(Terminal, InputEndingIsTheInputOutputErrorStop) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run("sh -c " + Quote("trap '' HUP; " + Program() + " 2>err.txt; echo $? >code.txt"));
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Close();
    std::string code;
    for (int i = 0; i < 250 && code.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        code = e2e::ReadBytes(pane.Dir() + "/code.txt");
    }
    EXPECT_EQ(code, std::to_string(EIO) + "\n");
    EXPECT_EQ(
        e2e::ReadBytes(pane.Dir() + "/err.txt"),
        "vantorel: input/output error " + std::to_string(EIO) + ": " + std::strerror(EIO) + "\n");
}

// NO_COLOR and a locale that is not UTF-8: reverse video for the highlight, the terminal's
// line drawing for the frames.
TEST(Terminal, MonochromeWithPlainCharacters) {
    SKIP_WITHOUT_TMUX();
    TmuxPane pane;
    pane.Run(Program(), {"NO_COLOR=1", "LC_ALL=C"});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    auto cells = pane.Cells();
    std::string dump = pane.Dump();
    int text = ColumnOf(cells, 11, "1 - Print and/or Save Label(s)");
    ASSERT_GT(text, 1) << dump;
    EXPECT_TRUE(cells[11][text - 1].reverse) << "the highlighted item";
    EXPECT_TRUE(cells[11][text - 1].bold) << "white is bright";
    EXPECT_FALSE(cells[12][text - 1].reverse) << "the other items";
    EXPECT_EQ(cells[12][text - 1].fg, -1) << "no colour";
    EXPECT_EQ(cells[12][text - 1].bg, -1) << "no colour";
    EXPECT_EQ(cells[9][text - 1].ch, "q") << dump;
    EXPECT_TRUE(cells[9][text - 1].lineDrawing) << "the rule in line drawing";
    EXPECT_EQ(cells[1][0].ch, "a") << dump;
    EXPECT_TRUE(cells[1][0].lineDrawing) << "the backdrop's shade";
    pane.Keys({"8"});
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    ExpectRestored(pane, "EXIT=0");
}

}  // namespace
