#include <string>

#include <gtest/gtest.h>

#include "tests/batchtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

const labels::Label kOne{"Ann Smith", "12 Elm Street", "Springfield", "IL 62701"};
const labels::Label kTwo{"Bob Jones", "", "PO Box 7", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()"};

con::ScriptBackend& pick(con::ScriptBackend& s, int n) {
    for (int i = 1; i < n; ++i) s.Key(Down);
    return s.Key(Enter);
}

bool mainMenuShown(const con::Screen& s) { return s.Text(7, 33, 45) == "Vantorel v2.5"; }

// The closing menu "Print/Edit this Batch Again" / "Return to the Main Menu" is up.
bool closingMenuShown(const con::Screen& s) {
    for (int y = 1; y < 25; ++y)
        if (s.Text(y).find("Print/Edit this Batch Again") != std::string::npos)
            return s.Text(y + 1).find("Return to the Main Menu") != std::string::npos;
    return false;
}

// The progress seen at a pause: the entry's name on row 2 and the copy on row 5.
con::ScriptBackend::ScreenCheck progress(const std::string& name, int copy, int of) {
    return [=](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 3, 52), ("Printing...." + name + std::string(38, ' ')).substr(0, 50));
        const std::string line = "Printing #" + std::to_string(copy) + " of " + std::to_string(of);
        EXPECT_EQ(sc.Text(5, 3, 2 + static_cast<int>(line.size()) + 4), line + "    ");
        EXPECT_EQ(sc.Text(8, 3, 55), "Press [ESC] to stop printing or [P] to pause printing");
    };
}

// Each guarded write tests the keyboard once; a pitch is ten writes.
constexpr int kWritesPerPitch = 10;

TEST(BatchRun, TypedPrintedEditedPrintedAgainAndDropped) {
    BatchFolder f("/home/ann/labels");
    f.Label("home/ann/labels/ONE.LBL", kOne);
    f.Label("home/ann/labels/TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).Type("4").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 35), "1.    Path : ~/labels            ");
    });
    s.Type("\rone\r3\r\rtwo\r2\r\r\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(4, 53, 66), "2 filename(s) ");
        EXPECT_EQ(sc.Text(5, 53, 62), "5 label(s)");
    });
    pick(s, 1).Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(11, 10, 68),
                  "Make sure printer is ON, and ON-LINE and paper is adjusted.");
        EXPECT_EQ(sc.At(10, 11).attr, con::MakeAttr(12, 0));
    });
    s.Type(" ");
    // Pauses at the second copy of the first entry and the first copy of the second.
    s.TypeAtPoll(kWritesPerPitch + 1, "P").Check(progress("~/labels/ONE.LBL", 2, 3)).Type(" ");
    s.TypeAtPoll(2 * kWritesPerPitch, "P").Check(progress("~/labels/TWO.LBL", 1, 2)).Type(" ");
    s.Check([](const con::Screen& sc) { EXPECT_TRUE(closingMenuShown(sc)); });
    pick(s, 1).Check([](const con::Screen& sc) {  // the same batch again
        EXPECT_EQ(sc.Text(5, 53, 62), "5 label(s)");
    });
    pick(s, 2);      // Edit
    pick(s, 3);      // Remove
    s.Type("1\rY");  // the first entry
    pick(s, 4).Check([](const con::Screen& sc) { EXPECT_EQ(sc.Text(5, 53, 63), "2 label(s) "); });
    pick(s, 1).Type(" ");  // print what is left
    pick(s, 2).Check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });
    // A new batch starts empty, from the current directory; empty, it goes straight to the
    // closing menu without a printer prompt.
    s.Type("4").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 35), "1.    Path : ~/labels            ");
    });
    s.Type("\r\r").Check([](const con::Screen& sc) { EXPECT_TRUE(closingMenuShown(sc)); });
    pick(s, 2).Check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });

    ScriptRun r = RunScripted(s, f.Ports(), f.Files());
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(f.Printed(), Times(Pitch(kOne), 3) + Times(Pitch(kTwo), 2) + Times(Pitch(kTwo), 2));
}

TEST(BatchRun, TwoUpPrintsPairsForEveryPass) {
    BatchFolder f;
    f.Label("L/ONE.LBL", kOne);
    f.Label("L/TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s, true).Type("4" + PathKeys("/L") + "ONE\r3\r\rTWO\r1\r\r\r");
    s.Check([](const con::Screen& sc) { EXPECT_EQ(sc.Text(5, 53, 62), "4 label(s)"); });
    pick(s, 1).Type(" ");
    s.TypeAtPoll(kWritesPerPitch + 1, "P").Check(progress("/L/ONE.LBL", 3, 3)).Type(" ");
    pick(s, 2);
    ScriptRun r = RunScripted(s, f.Ports(), f.Files());
    EXPECT_TRUE(s.Finished());
    // Three asked of ONE: two pairs, four labels; one of TWO: a pair of its own.
    EXPECT_EQ(f.Printed(), Times(Pitch(kOne, true), 2) + Pitch(kTwo, true));
}

TEST(BatchRun, EscStopsTheRunAndTheNextRunPrintsEverything) {
    BatchFolder f;
    f.Label("ONE.LBL", kOne);
    f.Label("TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).Type("4" + PathKeys("") + "ONE\r2\r\rTWO\r1\r\r\r");
    pick(s, 1).Type(" ");
    s.TypeAtPoll(3, "\x1b");  // before the third write of the first pitch
    s.Check([](const con::Screen& sc) { EXPECT_TRUE(closingMenuShown(sc)); });
    pick(s, 1);
    pick(s, 1).Type(" ");
    pick(s, 2);
    ScriptRun r = RunScripted(s, f.Ports(), f.Files());
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(f.Printed(), std::string("Ann Smith\r\n") + Times(Pitch(kOne), 2) + Pitch(kTwo));
}

TEST(BatchRun, AbortReturnsToTheMainMenuWithoutPrinting) {
    BatchFolder f;
    f.Label("ONE.LBL", kOne);
    con::ScriptBackend s;
    PastStartup(s).Type("4" + PathKeys("") + "ONE\r2\r\r\r");
    pick(s, 3).Check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });
    RunScripted(s, f.Ports(), f.Files());
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(f.Printed(), "");
}

TEST(BatchRun, EntriesThatCannotBeReadAreSkipped) {
    BatchFolder f;
    f.Label("ONE.LBL", kOne);
    f.Label("GONE.LBL", kOne);
    f.File("SHORT.LBL", labels::EncodeLabel(kTwo).substr(0, 163));
    std::string badLength = labels::EncodeLabel(kTwo);
    badLength[41] = 41;  // the second line claims 41 characters
    f.File("BADLEN.LBL", badLength);
    f.Label("TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).Type("4" + PathKeys("") +
                        "ONE\r1\r\rGONE\r1\r\rSHORT\r1\r\rBADLEN\r1\r\rTWO\r1\r\r\r");
    s.Check([&](const con::Screen&) { f.Remove("GONE.LBL"); });  // removed after it was listed
    pick(s, 1).Type(" ");
    s.TypeAtPoll(kWritesPerPitch + 1, "P").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(12, 3, 78),
                  "Not printed: /BADLEN.LBL cannot be read as a label." + std::string(25, ' '));
        EXPECT_EQ(sc.Text(11, 3, 52), std::string(50, ' '));  // the guard's rows stay clear
        progress("/TWO.LBL", 1, 1)(sc);
    });
    s.Type(" ");
    // The run ends on the printing screen until a key, telling how many were left out; the
    // printer is closed by then.
    s.Check([&](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(8, 3, 78), "3 filename(s) not printed.  -- Press A Key to Continue --" +
                                         std::string(19, ' '));
        EXPECT_EQ(sc.Text(12, 3, 53), "Not printed: /BADLEN.LBL cannot be read as a label.");
        EXPECT_EQ(f.Printed(), Pitch(kOne) + Pitch(kTwo));
    });
    s.Type(" ");
    s.Check([](const con::Screen& sc) { EXPECT_TRUE(closingMenuShown(sc)); });
    pick(s, 2);
    RunScripted(s, f.Ports(), f.Files());
    EXPECT_TRUE(s.Finished());
    EXPECT_EQ(f.Printed(), Pitch(kOne) + Pitch(kTwo));
}

}  // namespace
