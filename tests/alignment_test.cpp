/*
 * Drives the label alignment test through scripted keys and compares the printer's bytes with the
 * whole expected pattern, on 1-up and 2-up stock. The fixture starts the dialog directly, one test
 * reaches it through the main menu, and the last sends the pattern through a command-line run
 * instead. A script has to be queued in full before the dialog starts, in the order the dialog
 * asks: the printer prompt, keys during printing, then the question whether to repeat.
 */
#include "printing/alignment.h"

#include <gtest/gtest.h>

#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

// Must stay above the two patterns: globals of one file are initialised from top to bottom, and
// both are built from it.
const std::string kXs(35, 'X');
// Six lines in all, five of X and an empty one: 5 * 37 + 2 = 187 bytes.
const std::string kOneUpPattern = [] {
    std::string r;
    for (int i = 0; i < 5; ++i) r += kXs + "\r\n";
    return r + "\r\n";
}();
// The same six lines with two blocks of 35, 8 blanks apart: 5 * 80 + 2 = 402 bytes.
const std::string kTwoUpPattern = [] {
    std::string r;
    for (int i = 0; i < 5; ++i) r += kXs + std::string(8, ' ') + kXs + "\r\n";
    return r + "\r\n";
}();

class Alignment : public ::testing::Test {
protected:
    // The printer prompt's key; then, once the pattern is out, the answer to "again?".
    static con::ScriptBackend& Again(con::ScriptBackend& s, bool yes) {
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 19, 59), "Would you like to align the labels again?");
        });
        // Enter alone accepts "yes"; one step down selects "no", which ends the dialog.
        if (!yes) s.Key(Down);
        return s.Key(Enter);
    }
    // The target is a parameter so that a test looping over cases can pass an empty file each
    // time.
    bool Run(con::ScriptBackend& s, bool twoUp, PrinterFile& to) {
        return RunDialog(s, [this, twoUp, &to] {
            printing::PrintAlignmentTest({to.Ports(),
                                          prn::Port::Lpt1,
                                          twoUp ? printing::Across::Two : printing::Across::One,
                                          {},
                                          files});
        });
    }
    PrinterFile printer;
    dos::Files files;
};

TEST_F(Alignment, OnePitchOfThePattern) {
    for (bool twoUp : {false, true}) {
        SCOPED_TRACE(twoUp);
        PrinterFile own;
        con::ScriptBackend s;
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(4, 3, 61),
                      "Make sure printer is ON, and ON-LINE and paper is adjusted.");
            EXPECT_EQ(sc.At(3, 4).attr, con::MakeAttr(11, 0));
            EXPECT_EQ(sc.At(1, 3).ch, 201);
            EXPECT_EQ(sc.At(80, 5).ch, 188);
            EXPECT_EQ(sc.At(1, 6).ch, 177);
        });
        s.Key(Esc);  // any key goes on to printing, Esc too
        Again(s, false);
        ASSERT_TRUE(Run(s, twoUp, own));
        EXPECT_EQ(own.Bytes(), twoUp ? kTwoUpPattern : kOneUpPattern);
        // Searching from offset 37 skips the first 1-up line (35 X and the line end) and lands on
        // the second; on 2-up, offset 37 lies in the gap, so the next X is at 35 + 8 = 43.
        EXPECT_EQ(own.Bytes().find('X', 37), twoUp ? 43u : 37u);  // the right block: column 44
        EXPECT_TRUE(s.Finished());
    }
}

TEST_F(Alignment, KeysWhilePrinting) {
    struct Case {
        const char* key;
        // Keys are polled before each block and before the closing empty line. On 2-up that makes
        // two polls a line: poll 2 falls between the first line's blocks, poll 4 between the
        // second's, and poll 11 comes after all ten blocks.
        int poll;
        std::string expected;
    } cases[] = {
        {"x", 3, kTwoUpPattern},  // any other key: no effect
        {"\x1b", 1, ""},
        {"\x1b", 2, kXs},  // the line lacks its block
        {"\x1b", 4, kXs + std::string(8, ' ') + kXs + "\r\n" + kXs},
        {"\x1b", 11, kTwoUpPattern.substr(0, kTwoUpPattern.size() - 2)},  // the empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.poll);
        PrinterFile own;
        con::ScriptBackend s;
        // The question still appears after Esc has cut the pattern short.
        s.Type(" ").TypeAtPoll(c.poll, c.key).Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(10, 19, 59), "Would you like to align the labels again?");
        });
        s.Key(Down).Key(Enter);
        ASSERT_TRUE(Run(s, true, own));
        EXPECT_EQ(own.Bytes(), c.expected);
        EXPECT_TRUE(s.Finished());
    }
}

TEST_F(Alignment, PrintingScreenAndAgain) {
    con::ScriptBackend s;
    // P at the first poll holds the printing, so the check sees this screen before the question
    // replaces it.
    s.Type(" ").TypeAtPoll(1, "P").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(4, 4, 17), "Printing......");
        EXPECT_EQ(sc.At(4, 4).attr, con::MakeAttr(13, 0));
        EXPECT_EQ(sc.Text(6, 4, 36), "Press <any key> to stop printing.");
        EXPECT_EQ(sc.At(4, 6).attr, con::MakeAttr(12, 0));
        EXPECT_EQ(sc.At(1, 3).ch, 201);
        EXPECT_EQ(sc.At(80, 13).ch, 188);
        EXPECT_EQ(sc.At(1, 3).attr, con::MakeAttr(13, 0));
    });
    s.Key(Esc);  // ends the pause only
    Again(s, true).Type(" ");
    Again(s, false);
    ASSERT_TRUE(Run(s, false, printer));
    // Two whole patterns show that the Esc during the pause did not cancel the first.
    EXPECT_EQ(printer.Bytes(), kOneUpPattern + kOneUpPattern);
    EXPECT_TRUE(s.Finished());
}

TEST(AlignmentFromTheMainMenu, TwoUpPatternThenBackToTheMenu) {
    PrinterFile printer;
    con::ScriptBackend s;
    // The space answers the printer prompt, then Down and Enter decline a repeat.
    PastStartup(s, true).Type("6").Type(" ").Key(Down).Key(Enter).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(11, 21, 50), "1 - Print and/or Save Label(s)");
    });
    EXPECT_FALSE(RunScripted(s, printer.Ports()).halted);
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(printer.Bytes(), kTwoUpPattern);
}

// The command line's run on continuous stock prints the pattern's pitch as the screen does,
// after the labels it holds.
TEST_F(Alignment, TheCommandLinesRunPrintsTheSamePitch) {
    for (bool twoUp : {false, true}) {
        SCOPED_TRACE(twoUp);
        PrinterFile own;
        std::ostringstream out, err;
        const printing::PortStocks stocks;
        const printing::PrintSetup setup{
            own.Ports(),
            prn::Port::Lpt1,
            twoUp ? printing::Across::Two : printing::Across::One,
            stocks,
            files,
            printing::CommandSetup{"", 0, false, true, out, err, {}, {}}};
        const std::unique_ptr<printing::LabelRun> run = printing::MakeRun(setup);
        ASSERT_TRUE(run->Open(1));
        ASSERT_TRUE(run->Add({{"Ann", "", "", ""}, 1}));
        // The pattern has to start on a new pitch, not in the right half that the single copy
        // leaves free.
        ASSERT_TRUE(run->AddPattern(kXs));
        const printing::RunOutcome outcome = run->Finish();
        EXPECT_EQ(outcome.status, 0) << err.str() << outcome.words;
        // The label's pitch (a lone copy on 2-up stock on the left), then the pattern's.
        const std::string pitch = " Ann\r\n    \r\n    \r\n    \r\n\r\n\r\n";
        // Both pitches are six lines: four of text and two empty for the label, five of X and one
        // empty for the pattern.
        EXPECT_EQ(own.Bytes(), pitch + (twoUp ? kTwoUpPattern : kOneUpPattern));
    }
}

}  // namespace
