#include "manual/manualviewer.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/files/dospath.h"
#include "platform/process/halt.h"
#include "tests/printtest.h"
#include "tests/support/fakeprinter.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

const std::string kPrompt = "-- Press a Key to Continue --";
const std::string kMissing = "VANTOR.DOC must be in the current directory.  Halting...";

// n numbered lines "line 1" .. "line n", each ended by CR LF.
std::string numbered(int n) {
    std::string r;
    for (int i = 1; i <= n; ++i) r += "line " + std::to_string(i) + "\r\n";
    return r;
}

std::string rowText(const con::Screen& s, int y) {
    std::string t = s.Text(y);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

class DocViewer : public ::testing::Test {
protected:
    void Doc(const std::string& bytes) { dir_.Write("VANTOR.DOC", bytes); }
    bool Run(con::ScriptBackend& s, prn::Port port = prn::Port::Lpt1) {
        return Run(s, printer_.Ports(), port);
    }
    bool Run(con::ScriptBackend& s, prn::Ports& ports, prn::Port port = prn::Port::Lpt1) {
        return RunDialog(s, [this, &ports, port] { manual::ShowManualMenu(ports, port, files_); });
    }
    // The exit code when the viewer halted, -1 when it returned.
    int RunHalting(con::ScriptBackend& s) {
        try {
            Run(s, printer_.Ports());
        } catch (const platform::ProgramHalt& h) {
            return h.code;
        }
        return -1;
    }

    TempDir dir_;
    dos::Files files_{dos::Rooted{dir_.Path().string()}};
    PrinterFile printer_;
};

TEST_F(DocViewer, MenuGeometryAndEsc) {
    Doc("text\r\n");
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.At(9, 9).ch, 223);  // the top edge, columns 9 to 71
        EXPECT_EQ(sc.At(71, 9).ch, 223);
        EXPECT_EQ(sc.At(72, 9).ch, 177);
        EXPECT_EQ(sc.Text(10, 27, 52), "What would you like to do?");
        EXPECT_EQ(sc.At(9, 11).ch, 196);
        EXPECT_EQ(sc.Text(13, 21, 51), "1 - Print the documentation out");
        EXPECT_EQ(sc.Text(14, 21, 60), "2 - Read the documentation on the screen");
        EXPECT_EQ(sc.Text(15, 21, 45), "3 - Quit to the Main Menu");
        EXPECT_EQ(sc.At(20, 13).ch, 16);               // the marker on the first item
        EXPECT_EQ(con::AttrBg(sc.At(9, 17).attr), 0);  // the shadow below the last row, 16
        EXPECT_EQ(con::AttrBg(sc.At(9, 16).attr), 1);
        EXPECT_EQ(sc.At(1, 1).ch, 177);
    });
    s.Key(Esc).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.At(20, 15).ch, 16);  // Esc only moves to "Quit to the Main Menu"
        EXPECT_EQ(sc.At(20, 13).ch, ' ');
    });
    s.Key(Enter);
    ASSERT_TRUE(Run(s, printer_.Ports()));
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(printer_.Bytes(), "");
}

TEST_F(DocViewer, ReadingPagesOf23Lines) {
    struct Case {
        int lines;
        int promptRow;  // where the end-of-file prompt stands
    } cases[] = {{0, 1}, {3, 4}, {22, 23}, {23, 24}, {24, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Doc(numbered(c.lines));
        con::ScriptBackend s;
        s.Type("2");  // chooses at once, without Enter
        if (c.lines >= 23) {
            s.Check([](const con::Screen& sc) {
                EXPECT_EQ(rowText(sc, 1), "line 1");
                EXPECT_EQ(rowText(sc, 23), "line 23");
                EXPECT_EQ(rowText(sc, 24), kPrompt);
                EXPECT_EQ(sc.At(1, 24).attr, con::MakeAttr(9, 0));
                EXPECT_EQ(sc.At(1, 23).attr, con::MakeAttr(11, 0));
                EXPECT_EQ(sc.cursorX, 30);  // no line end after the page prompt
            });
            s.Type(" ");
        }
        s.Check([&](const con::Screen& sc) {
            EXPECT_EQ(rowText(sc, c.promptRow), kPrompt);
            if (c.lines > 0) {
                EXPECT_EQ(rowText(sc, c.promptRow - 1), "line " + std::to_string(c.lines));
            }
            if (c.promptRow < 25) {
                EXPECT_EQ(rowText(sc, c.promptRow + 1), "");
            }
        });
        s.Type(" ");
        ASSERT_TRUE(Run(s, printer_.Ports()));
        EXPECT_TRUE(s.Finished());
        EXPECT_TRUE(con::Keys().empty());
    }
}

TEST_F(DocViewer, LaterPagesScroll23NewLinesWithThePromptOnRow25) {
    Doc(numbered(60));
    con::ScriptBackend s;
    s.Type("2").Type(" ").Check([](const con::Screen& sc) {
        EXPECT_EQ(rowText(sc, 1), "line 23");
        EXPECT_EQ(rowText(sc, 2), "line 24");
        EXPECT_EQ(rowText(sc, 24), "line 46");
        EXPECT_EQ(rowText(sc, 25), kPrompt);
    });
    // A line of 100 characters takes two rows but counts as one line.
    ASSERT_FALSE(Run(s, printer_.Ports()));
    Doc(std::string(100, 'w') + "\r\n" + numbered(22));
    con::ScriptBackend t;
    t.Type("2").Check([](const con::Screen& sc) {
        EXPECT_EQ(rowText(sc, 1), std::string(80, 'w'));
        EXPECT_EQ(rowText(sc, 2), std::string(20, 'w'));
        EXPECT_EQ(rowText(sc, 24), "line 22");
        EXPECT_EQ(rowText(sc, 25), kPrompt);
    });
    ASSERT_FALSE(Run(t, printer_.Ports()));
}

TEST_F(DocViewer, AKeyEndsTheListingAndStaysWaiting) {
    Doc(numbered(40));
    con::ScriptBackend s;
    s.Type("2").TypeAtPoll(4, "7");
    ASSERT_TRUE(Run(s, printer_.Ports()));
    const con::Screen& sc = con::GetScreen();
    EXPECT_EQ(rowText(sc, 4), "line 4");
    EXPECT_EQ(rowText(sc, 5), "");
    ASSERT_EQ(con::Keys().size(), 1u);
    EXPECT_EQ(con::Keys().front(), Char('7'));
}

// The pauses read one character: a two-part key answers with its first part and leaves its
// scan code waiting as a typed character, which ends the listing right after the pause; a
// typed key or the mouse leaves nothing, and the listing goes on.
TEST_F(DocViewer, TwoPartKeyAtAPauseLeavesItsScanCode) {
    Doc(numbered(40));
    struct Case {
        con::key::Stroke key;
        int left;  // the character left waiting; 0: none
    } cases[] = {{Down, 'P'},
                 {Up, 'H'},
                 {F1, ';'},
                 {CtrlLeft, 's'},
                 {AltD, ' '},
                 {'x', 0},
                 {keys::kMouseLeftButton, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.key.k));
        con::ScriptBackend s;
        s.Type("2").Key(c.key).Check([&c](const con::Screen& sc) {
            if (c.left) return;
            EXPECT_EQ(rowText(sc, 23), "line 40");
            EXPECT_EQ(rowText(sc, 24), kPrompt);
        });
        ASSERT_EQ(Run(s, printer_.Ports()), c.left != 0);
        if (c.left) {
            const con::Screen& sc = con::GetScreen();
            EXPECT_EQ(rowText(sc, 23), "line 23");
            EXPECT_EQ(rowText(sc, 24), "");  // the pause's prompt is gone
            EXPECT_EQ(con::Keys(), con::KeyQueue{Char(static_cast<unsigned char>(c.left))});
        } else {
            EXPECT_TRUE(con::Keys().empty());
        }
    }
    // At the end of the listing the scan code is left for the main menu.
    Doc(numbered(2));
    con::ScriptBackend e;
    e.Type("2").Key(Down);
    ASSERT_TRUE(Run(e, printer_.Ports()));
    EXPECT_EQ(con::Keys(), con::KeyQueue{Char('P')});
    // After "Please ready the printer" the scan code answers the "Ready the printer" wait.
    con::ScriptBackend p;
    p.Type("1").Key(Up);
    ASSERT_TRUE(Run(p, printer_.Ports()));
    EXPECT_EQ(printer_.Bytes(), numbered(2));
    EXPECT_TRUE(con::Keys().empty());
}

// The file is read as a DOS text file: CR LF (or a lone CR or LF) ends a line, Ctrl+Z ends
// the file, and a line is cut at 255 characters.
TEST_F(DocViewer, PrintoutSendsTheLinesAsRead) {
    for (prn::Port port : {prn::Port::Lpt1, prn::Port::Lpt2}) {
        SCOPED_TRACE(prn::PortName(port));
        TempDir printers;
        prn::Ports both({(printers / "lpt1.prn").string(), (printers / "lpt2.prn").string()});
        Doc("One\r\n\r\ntwo\nthree\r" + std::string(300, 'a') + "\r\n\x84\xe1\tend\x1a" +
            "after the end\r\n");
        con::ScriptBackend s;
        s.Type("1").Check(
            [](const con::Screen& sc) { EXPECT_EQ(rowText(sc, 1), "Please ready the printer"); });
        s.Type(" ").Check([](const con::Screen& sc) {
            EXPECT_EQ(rowText(sc, 2), "Ready the printer");
            EXPECT_EQ(sc.At(1, 2).attr, con::MakeAttr(14, 0, true));
        });
        s.Type(" ");
        ASSERT_TRUE(Run(s, both, port));
        EXPECT_TRUE(s.Finished());
        const std::string expected =
            "One\r\n\r\ntwo\r\nthree\r\n" + std::string(255, 'a') + "\r\n\x84\xe1\tend\r\n";
        const bool first = port == prn::Port::Lpt1;
        EXPECT_EQ(printers.Read(first ? "lpt1.prn" : "lpt2.prn"), expected);
        EXPECT_EQ(printers.Read(first ? "lpt2.prn" : "lpt1.prn"), "");
    }
}

// The shipped manual: a printout gives back the file as it is.
TEST_F(DocViewer, PrintsTheShippedManualAsItIs) {
    std::ifstream in(VANTOREL_SOURCE_DIR "/VANTOR.DOC", std::ios::binary);
    const std::string manual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Doc(manual);
    con::ScriptBackend s;
    s.Type("1").Type(" ").Type(" ");
    ASSERT_TRUE(Run(s, printer_.Ports()));
    EXPECT_EQ(printer_.Bytes(), manual);
}

TEST_F(DocViewer, PrintoutWaitsForNotBusyAndSelected) {
    Doc(numbered(3));
    prn::FakePrinter fake;
    // Busy (no not-busy bit) passes the guard's test but not this one; then a fault; then ready.
    fake.statuses = {prn::PrinterState::Busy, prn::PrinterState::Fault, prn::PrinterState::Ready};
    prn::FakePrinterScope scope(fake);
    con::ScriptBackend s;
    s.Type("1").Type(" ").Type("a").Type("b").Check([](const con::Screen& sc) {
        EXPECT_EQ(rowText(sc, 2), "Ready the printer");
        EXPECT_EQ(rowText(sc, 3), "Ready the printer");
        EXPECT_EQ(rowText(sc, 4), "Ready the printer");
    });
    s.Type("c");
    ASSERT_TRUE(Run(s, scope.Ports()));
    EXPECT_EQ(fake.output, numbered(3));
    EXPECT_TRUE(s.Finished());
}

TEST_F(DocViewer, PrintoutStopsAtAKeyAndEscGivesUpTheWait) {
    Doc(numbered(10));
    con::ScriptBackend s;
    s.Type("1").Type(" ").Type(" ").TypeAtPoll(3, "5");
    ASSERT_TRUE(Run(s, printer_.Ports()));
    EXPECT_EQ(printer_.Bytes(), numbered(3));
    ASSERT_EQ(con::Keys().size(), 1u);
    EXPECT_EQ(con::Keys().front(), Char('5'));

    PrinterFile own;
    con::ScriptBackend t;
    t.Type("1").Type(" ").Key(Esc);
    ASSERT_TRUE(Run(t, own.Ports()));
    EXPECT_EQ(own.Bytes(), "");
    EXPECT_TRUE(t.Finished());
}

// A key that stops the printout to a command stays for the main menu; Esc typed behind it still
// gives up the wait for the command, and the message that follows waits for a key of its own.
TEST_F(DocViewer, EscBehindTheStoppingKeyGivesUpTheCommand) {
    Doc(numbered(10));
    prn::Ports piped({"|sleep 10", ""});
    con::ScriptBackend s;
    s.Type("1").Type(" ").Type(" ").TypeAtPoll(3, "5").KeyAtPoll(2, Esc);
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(rowText(sc, 10),
                  "  The printer did not take the output.  Press any key to go on.");
    });
    s.Type(" ");
    ASSERT_TRUE(Run(s, piped));
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(con::Keys(), con::KeyQueue{Char('5')});
}

TEST_F(DocViewer, MissingFileHaltsWithCode10) {
    {  // reading
        con::ScriptBackend s;
        s.Type("2");
        EXPECT_EQ(RunHalting(s), 10);
        EXPECT_EQ(rowText(con::GetScreen(), 1), kMissing);
        EXPECT_EQ(con::GetScreen().At(1, 1).attr, con::MakeAttr(3, 0));
    }
    {  // printing: after the printer prompts, once the printer is open
        con::ScriptBackend s;
        s.Type("1").Type(" ").Type(" ");
        EXPECT_EQ(RunHalting(s), 10);
        EXPECT_EQ(rowText(con::GetScreen(), 3), kMissing);
        EXPECT_EQ(printer_.Bytes(), "");
    }
    {  // only a regular file counts: a named pipe of that name is never waited on
        ASSERT_EQ(mkfifo((dir_ / "VANTOR.DOC").c_str(), 0600), 0);
        con::ScriptBackend s;
        s.Type("2");
        EXPECT_EQ(RunHalting(s), 10);
        std::filesystem::remove(dir_ / "VANTOR.DOC");
    }
}

// The current directory comes first; then the start directory, so that a label loaded from
// another folder does not lose the manual.
TEST_F(DocViewer, ManualInTheStartDirectoryAfterAChangeOfDirectory) {
    Doc("from the start directory\r\n");
    dir_.Write("other/placeholder", "");
    ASSERT_TRUE(files_.ChangeDirectory("other"));
    {
        con::ScriptBackend s;
        s.Type("2").Check(
            [](const con::Screen& sc) { EXPECT_EQ(rowText(sc, 1), "from the start directory"); });
        Run(s, printer_.Ports());
        EXPECT_TRUE(s.Finished());
    }
    dir_.Write("other/VANTOR.DOC", "from the current directory\r\n");
    con::ScriptBackend s;
    s.Type("2").Check(
        [](const con::Screen& sc) { EXPECT_EQ(rowText(sc, 1), "from the current directory"); });
    Run(s, printer_.Ports());
    EXPECT_TRUE(s.Finished());
}

TEST(ManualPlaces, CurrentThenStartThenInstalledData) {
    struct Case {
        std::string current, start, program;
        std::vector<std::string> places;
    } cases[] = {
        {"/w/here/VANTOR.DOC",
         "/w/start",
         "/usr/bin",
         {"/w/here/VANTOR.DOC", "/w/start/VANTOR.DOC", "/usr/bin/../share/vantorel/VANTOR.DOC"}},
        {"/w/start/VANTOR.DOC", "/w/start/", "", {"/w/start/VANTOR.DOC"}},
        {"", "/", "/opt/v/bin", {"/VANTOR.DOC", "/opt/v/bin/../share/vantorel/VANTOR.DOC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + " | " + c.start + " | " + c.program);
        EXPECT_EQ(manual::ManualPlaces(c.current, c.start, c.program), c.places);
    }
}

// Through the whole program: the exit code, and the key that ended a listing reaching the menu.
TEST_F(DocViewer, FromTheMainMenu) {
    {
        con::ScriptBackend s;
        PastStartup(s).Type("7").Type("2");
        const ScriptRun r = RunScripted(s, files_);
        EXPECT_TRUE(r.halted);
        EXPECT_EQ(r.code, 10);
        EXPECT_EQ(r.report, kMissing);  // written to stderr once the terminal is back
    }
    Doc(numbered(30));
    con::ScriptBackend s;
    PastStartup(s).Type("7").Type("2").TypeAtPoll(2, "8").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(19, 25, 54), "Are you sure you want to quit?");
    });
    const ScriptRun r = RunScripted(s, files_);
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.Finished());
}

// The manual the program ships: plain text in CR LF lines of at most 79 characters, that
// speaks of every main menu choice and every setting.
TEST(Manual, PlainTextInShortCrLfLines) {
    const std::string doc = [] {
        std::ifstream in(VANTOREL_SOURCE_DIR "/VANTOR.DOC", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    ASSERT_FALSE(doc.empty());
    ASSERT_EQ(doc.substr(doc.size() - 2), "\r\n");
    std::size_t start = 0, lineNo = 1;
    for (std::size_t end; (end = doc.find('\n', start)) != std::string::npos; start = end + 1) {
        SCOPED_TRACE(lineNo++);
        ASSERT_TRUE(end > start && doc[end - 1] == '\r');
        const std::string line = doc.substr(start, end - 1 - start);
        EXPECT_LE(line.size(), 79u);
        for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << int(c);
    }
    EXPECT_EQ(start, doc.size());
    for (const char* words :
         {"Print and/or Save Label(s)", "Edit Labels that are Saved on Disk",
          "Print Labels that are Saved on Disk", "Batch Print a List of Labels",
          "Change Printer Port", "Test Label Alignment", "Read or Print Documentation",
          "Quit from Vantorel and Exit to DOS", "VANTOREL_LPT1", "VANTOREL_LPT2",
          "VANTOREL_DRIVE_A", "VANTOREL_ESCDELAY", "cups:QUEUE", "|command", "2-up", "F1"})
        EXPECT_NE(doc.find(words), std::string::npos) << words;
}

}  // namespace
