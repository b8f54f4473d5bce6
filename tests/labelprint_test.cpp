/*
 * Checks printing from the copies answer up to the whole program: the parser alone, the layout of
 * one pitch, the print dialog, and the way there from the main menu. A script queues the keys and
 * screen checks beforehand, the dialog or the program consumes them, and the bytes that reached
 * the printer file are compared with texts built from two constants, one for a single label and
 * one for a pair side by side. Finished tells that no queued step was left over, so a missing
 * prompt shows up even when the bytes are right.
 */
#include "printing/labelprint.h"

#include <gtest/gtest.h>

#include "printing/printerport.h"
#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

// Forty characters fill a label line, so the right-hand copy starts after the widest possible left
// one. The expected texts below are built from this constant and must stay after it.
const std::string kForty = "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()";

labels::Label sample() { return {"Jo", kForty, "123 Main St", ""}; }

// The pitches of sample() as the printer must receive them.
const std::string kOne = "  Jo\r\n" + kForty + "\r\n123 Main St\r\n    \r\n\r\n\r\n";
// The right copy stands 43 columns to the right of the left one, 40 for the line and 3 between: Jo
// moves from column 3 to 46, and 123 Main St, 11 long, is followed by 32 spaces. The empty third
// line is printed as 4 spaces, so here it becomes 43 + 4 = 47. Two bare line ends bring a pitch to
// six lines.
const std::string kPair = "  Jo" + std::string(41, ' ') + "Jo\r\n" + kForty + "   " + kForty +
                          "\r\n123 Main St" + std::string(32, ' ') + "123 Main St\r\n" +
                          std::string(47, ' ') + "\r\n\r\n\r\n";

std::string times(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// On failure the number is 0 and the code is the 1-based position where the reading stopped,
// leading spaces and signs included: "5x" gives 2, and three spaces give 4, one past the end. Code
// 0 means the answer was read. Spaces in front are skipped, a tab is not, and nothing may follow
// the digits.
TEST(CopiesOf, ReadsTheAnswerAsAWholeNumber) {
    struct Case {
        const char* typed;
        int number, code;
    } cases[] = {
        {"3", 3, 0},
        {"  7", 7, 0},
        {"+2", 2, 0},
        {"$A", 10, 0},
        {"$a", 10, 0},
        {"-$A", -10, 0},
        {"0", 0, 0},
        {"-2", -2, 0},
        {"007", 7, 0},
        {"32767", 32767, 0},
        {"$7FFF", 32767, 0},
        {"-32768", -32768, 0},
        {"", 0, 1},
        {"   ", 0, 4},
        {"abc", 0, 1},
        {"5x", 0, 2},
        {"5 ", 0, 2},
        {"+", 0, 2},
        {"$", 0, 2},
        {"- 3", 0, 2},
        {"+-3", 0, 2},
        {"\t3", 0, 1},
        {"$G", 0, 2},
        {"1e3", 0, 2},
        {"3.0", 0, 2},
        // Beyond the 16-bit range: invalid, never wrapped into a small or negative count.
        {"32768", 0, 5},
        {"-32769", 0, 6},
        {"65539", 0, 5},
        {"$8000", 0, 5},
        {"$10003", 0, 6},
        {"99999999999999999999", 0, 5},
    };
    // Both 65539 and $10003 would become 3 if cut to 16 bits. Reading stops at the digit that
    // leaves the range, which is the fifth in the row of nines: 9999 still fits and 99999 does
    // not.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const printing::CopiesAnswer a = printing::ParseCopiesAnswer(c.typed);
        EXPECT_EQ(a.number, c.number);
        EXPECT_EQ(a.code, c.code);
    }
}

class LabelPrinting : public ::testing::Test {
protected:
    // One cycle that prints: "Yes", the copies answer, a key at the printer prompt.
    static con::ScriptBackend& PrintCycle(con::ScriptBackend& s, const std::string& answer) {
        // Fits counts of 1 or more. For a refused count the printer prompt does not come, and the
        // last space would be left for the closing question.
        return s.Key(Enter).Type(answer + "\r").Type(" ");
    }
    // The answer to "Would you like to save/print more labels?": 1 Yes, 2 No, 3 the same.
    static con::ScriptBackend& More(con::ScriptBackend& s, int choice) {
        // The question opens on Yes, so choice 3 needs two Down keys.
        for (int i = 1; i < choice; ++i) s.Key(Down);
        return s.Key(Enter);
    }
    // Returns what RunDialog reports and keeps the dialog's own result in answer. The value of
    // across is read when the dialog starts, so a test sets it before this call.
    bool Run(con::ScriptBackend& s, prn::Ports& ports) {
        return RunDialog(s, [&] {
            answer = printing::PrintLabels({ports, prn::Port::Lpt1, across, {}, files}, current);
        });
    }

    PrinterFile printer;
    dos::Files files;
    labels::CurrentLabel current{sample(), "C:\\LABELS\\JO.LBL"};
    printing::Across across = printing::Across::One;
    printing::AfterPrinting answer{};
};

TEST_F(LabelPrinting, PitchLayoutToTheByte) {
    for (bool pair : {false, true}) {
        SCOPED_TRACE(pair);
        PrinterFile own;
        con::ScriptBackend s;
        ASSERT_TRUE(RunDialog(s, [&] {
            ScreenRun run(own.Ports());
            ASSERT_TRUE(run.Opened());
            EXPECT_TRUE(printing::PrintPitch(run.Out(), sample(), pair));
            run.Close();
        }));
        EXPECT_EQ(own.Bytes(), pair ? kPair : kOne);
    }
}

TEST_F(LabelPrinting, CopiesAnswersDecideHowManyLabels) {
    struct Case {
        const char* typed;
        int labels;
    } cases[] = {{"3", 3},  {"  7", 7}, {"+2", 2}, {"$A", 10}, {"0", 0},     {"", 0},
                 {"-2", 0}, {"abc", 0}, {"5x", 0}, {"5 ", 0},  {"32768", 0}, {"70000", 0}};
    // Cut to 16 bits, 70000 would be 4464 copies instead of none.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        PrinterFile own;
        con::ScriptBackend s;
        s.Key(Enter).Type(std::string(c.typed) + "\r");
        if (c.labels > 0) s.Type(" ");  // the printer prompt comes only for a count of 1 or more
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 20, 60), "Would you like to save/print more labels?");
        });
        More(s, 2);
        ASSERT_TRUE(Run(s, own.Ports()));
        EXPECT_EQ(own.Bytes(), times(kOne, c.labels));
        EXPECT_TRUE(s.Finished());
    }
}

TEST_F(LabelPrinting, TwoUpPrintsPairsAndAnOddLastCopyAlone) {
    struct Case {
        int copies;
        std::string expected;
    } cases[] = {
        {1, kOne}, {2, kPair}, {3, kPair + kOne}, {5, kPair + kPair + kOne}, {6, times(kPair, 3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        PrinterFile own;
        across = printing::Across::Two;
        con::ScriptBackend s;
        More(PrintCycle(s, std::to_string(c.copies)), 2);
        ASSERT_TRUE(Run(s, own.Ports()));
        EXPECT_EQ(own.Bytes(), c.expected);
    }
}

// The screens of one cycle, and the counter of a 2-up run of 5 (seen while paused with P).
TEST_F(LabelPrinting, ScreensAndTheTwoUpCounter) {
    across = printing::Across::Two;
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.At(1, 1).ch, 218);  // the single-line box over rows 1 to 6
        EXPECT_EQ(sc.At(80, 6).ch, 217);
        EXPECT_EQ(sc.At(1, 1).attr, con::MakeAttr(9, 0));
        EXPECT_EQ(sc.Text(2, 2, 17), "       Title: Jo");
        EXPECT_EQ(sc.Text(3, 2, 15), "  First Line: ");
        EXPECT_EQ(sc.Text(3, 16, 55), kForty);
        EXPECT_EQ(sc.Text(4, 2, 26), " Second Line: 123 Main St");
        EXPECT_EQ(sc.Text(5, 2, 15), "  Third Line: ");
        EXPECT_EQ(sc.At(2, 2).attr, con::MakeAttr(11, 0));
        EXPECT_EQ(sc.At(16, 3).attr, con::MakeAttr(10, 0));
        EXPECT_EQ(sc.Text(9, 24, 55), "Do you want to print this label?");
        EXPECT_EQ(sc.At(1, 7).ch, 177);
    });
    s.Key(Enter).Type("5\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(8, 3, 48), "How many copies of this label would you like: ");
        EXPECT_EQ(sc.At(3, 8).attr, con::MakeAttr(13, 0));
        // The copies prompt takes 46 characters, columns 3 to 48, so the typed digit is echoed in
        // column 49.
        EXPECT_EQ(sc.At(49, 8).ch, '5');
        EXPECT_EQ(sc.At(49, 8).attr, con::MakeAttr(12, 0));
        EXPECT_EQ(sc.At(1, 7).ch, 201);
        EXPECT_EQ(sc.At(1, 12).ch, 201);
        EXPECT_EQ(sc.At(80, 14).ch, 188);
        EXPECT_EQ(sc.Text(13, 3, 61),
                  "Make sure printer is ON, and ON-LINE and paper is adjusted.");
    });
    s.Type(" ");
    // Ten guarded writes a pitch, one key-waiting test each: P at the first write of each pitch.
    int poll = 1;
    // The counter shows the first copy of the pitch, so five copies two across give 1, 3 and 5,
    // the last one printed alone.
    for (const char* counter : {"Printing #1 of 5", "Printing #3 of 5", "Printing #5 of 5"}) {
        s.TypeAtPoll(poll, "p").Check([counter](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(3, 3, 32), "Printing......C:\\LABELS\\JO.LBL");
            EXPECT_EQ(sc.Text(5, 3, 18), counter);
            EXPECT_EQ(sc.At(13, 5).attr, con::MakeAttr(11, 0));
            EXPECT_EQ(sc.Text(8, 3, 55), "Press [ESC] to stop printing or [P] to pause printing");
            EXPECT_EQ(sc.At(1, 2).ch, 201);
            EXPECT_EQ(sc.At(80, 16).ch, 188);
            EXPECT_EQ(sc.At(1, 2).attr, con::MakeAttr(14, 0));
        });
        s.Type(" ");
        // Polls are counted from the key before. The P at write 1 leaves nine writes in that
        // pitch, so the tenth from there is write 11, the first of the next.
        poll = 10;
    }
    More(s, 2);
    ASSERT_TRUE(Run(s, printer.Ports()));
    EXPECT_EQ(printer.Bytes(), kPair + kPair + kOne);
    EXPECT_TRUE(s.Finished());
}

TEST_F(LabelPrinting, EscStopsAtTheNextGuardedWrite) {
    struct Case {
        bool twoUp;
        // The write that sees Esc is not sent, so poll n lets n - 1 writes through. One across, a
        // pitch is text and line end for four lines plus two bare line ends, ten writes; poll 13
        // is then the third write of the second label, after its title and line end. Two across,
        // the right copy carries the line end with it, so a pitch is ten writes again.
        int poll;  // the guarded write that sees Esc
        std::string expected;
    } cases[] = {
        {false, 1, ""},
        {false, 13, kOne + "  Jo\r\n"},  // in the middle of the second label
        {true, 2, "  Jo"},               // the right copy of the first line never goes
        {true, 20, kPair + kOne.substr(0, kOne.size() - 2)},  // the odd copy's last line end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.poll);
        PrinterFile own;
        across = c.twoUp ? printing::Across::Two : printing::Across::One;
        con::ScriptBackend s;
        PrintCycle(s, "3").TypeAtPoll(c.poll, "\x1b").Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 20, 60), "Would you like to save/print more labels?");
        });
        More(s, 2);
        ASSERT_TRUE(Run(s, own.Ports()));
        EXPECT_EQ(own.Bytes(), c.expected);
        EXPECT_TRUE(s.Finished());
    }
}

// A printer that cannot be reached gets the not-ready prompt; Esc there gives the run up and
// the closing question follows, any other key tries again.
TEST_F(LabelPrinting, UnreachablePrinter) {
    for (bool giveUp : {true, false}) {
        SCOPED_TRACE(giveUp);
        TempDir dir;
        prn::Ports missing({(dir / "missing" / "printer.prn").string(), ""});
        con::ScriptBackend s;
        PrintCycle(s, "1").Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 3, 63),
                      "The Printer is not responding.  Press [ESC] to abort printing");
        });
        if (giveUp) {
            s.Key(Esc);
        } else {  // the directory appears, and any key tries again
            // The check serves as a hook: it runs when the script gets there, after the prompt is
            // up and before the key that tries again. Writing the placeholder creates the
            // directory whose absence kept the port from opening.
            s.Check([&dir](const con::Screen&) { dir.Write("missing/placeholder", ""); });
            s.Type(" ");
        }
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 20, 60), "Would you like to save/print more labels?");
        });
        More(s, 2);
        ASSERT_TRUE(Run(s, missing));
        EXPECT_TRUE(s.Finished());
        EXPECT_EQ(answer, printing::AfterPrinting::Done);
        EXPECT_EQ(dir.Read("missing/printer.prn"), giveUp ? "" : kOne);
    }
}

TEST_F(LabelPrinting, TheClosingQuestion) {
    // "No" to printing goes straight to the closing question; nothing is printed.
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        con::ScriptBackend s;
        s.Key(Down).Key(Enter).Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 20, 60), "Would you like to save/print more labels?");
            EXPECT_EQ(sc.Text(13, 30, 51), "         Yes          ");
            EXPECT_EQ(sc.Text(15, 30, 51), "More of the SAME label");
        });
        More(s, choice);
        ASSERT_TRUE(Run(s, printer.Ports()));
        EXPECT_EQ(answer,
                  choice == 1 ? printing::AfterPrinting::Another : printing::AfterPrinting::Done);
    }
    EXPECT_EQ(printer.Bytes(), "");
}

TEST_F(LabelPrinting, MoreOfTheSameLabelAsksAgain) {
    con::ScriptBackend s;
    More(PrintCycle(s, "1"), 3).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 2, 17), "       Title: Jo");
        EXPECT_EQ(sc.Text(9, 24, 55), "Do you want to print this label?");
    });
    // The second cycle runs inside the same call of PrintLabels and has its own count: 1 and then
    // 2 copies give three labels.
    More(PrintCycle(s, "2"), 2);
    ASSERT_TRUE(Run(s, printer.Ports()));
    EXPECT_EQ(printer.Bytes(), kOne + kOne + kOne);
    EXPECT_EQ(answer, printing::AfterPrinting::Done);
}

// The copy counter passes 32767 without wrapping, and the run ends with the last copy.
TEST_F(LabelPrinting, LargestCount) {
    for (bool twoUp : {false, true}) {
        SCOPED_TRACE(twoUp);
        PrinterFile own;
        across = twoUp ? printing::Across::Two : printing::Across::One;
        con::ScriptBackend s;
        More(PrintCycle(s, "32767"), 2);
        ASSERT_TRUE(Run(s, own.Ports()));
        // 32767 is 16383 pairs and one copy alone. The step after the last copy leads to 32768, or
        // to 32769 with two across; in 16 bits either would turn negative and keep the run going.
        EXPECT_EQ(own.Bytes(), twoUp ? times(kPair, 16383) + kOne : times(kOne, 32767));
        EXPECT_TRUE(s.Finished());
    }
}

// Main menu choice 1 from the typed label to the printer and back to the main menu.
TEST(LabelPrintingFromTheMainMenu, TypedLabelIsPrinted) {
    PrinterFile printer;
    con::ScriptBackend s;
    PastStartup(s).Type("1");
    // F1 ends the entry with the third line not typed, which gives the same label as sample().
    s.Type("Jo").Key(Enter).Type(kForty).Key(Enter).Type("123 Main St").Key(F1);
    s.Key(Enter);            // "Continue"
    s.Key(Down).Key(Enter);  // not saved
    s.Key(Enter).Type("2\r").Type(" ");
    s.Key(Down).Key(Enter).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(11, 21, 50), "1 - Print and/or Save Label(s)");
    });
    const ScriptRun r = RunScripted(s, printer.Ports());
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(printer.Bytes(), kOne + kOne);
}

}  // namespace
