#include <gtest/gtest.h>

#include <string>

#include "tests/support/scriptbackend.h"
#include "tests/batchtest.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

const labels::Label kOne{"Ann Smith", "12 Elm Street", "Springfield", "IL 62701"};
const labels::Label kTwo{"Bob Jones", "", "PO Box 7", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()"};

con::ScriptBackend& pick(con::ScriptBackend& s, int n) {
    for (int i = 1; i < n; ++i) s.key(Down);
    return s.key(Enter);
}

bool mainMenuShown(const con::Screen& s) { return s.text(7, 33, 45) == "Vantorel v2.5"; }

// The closing menu "Print/Edit this Batch Again" / "Return to the Main Menu" is up.
bool closingMenuShown(const con::Screen& s) {
    for (int y = 1; y < 25; ++y)
        if (s.text(y).find("Print/Edit this Batch Again") != std::string::npos)
            return s.text(y + 1).find("Return to the Main Menu") != std::string::npos;
    return false;
}

// The progress seen at a pause: the entry's name on row 2 and the copy on row 5.
con::ScriptBackend::Check progress(const std::string& name, int copy, int of) {
    return [=](const con::Screen& sc) {
        EXPECT_EQ(sc.text(2, 3, 52), ("Printing...." + name + std::string(38, ' ')).substr(0, 50));
        const std::string line = "Printing #" + std::to_string(copy) + " of " + std::to_string(of);
        EXPECT_EQ(sc.text(5, 3, 2 + static_cast<int>(line.size()) + 4), line + "    ");
        EXPECT_EQ(sc.text(8, 3, 55), "Press [ESC] to stop printing or [P] to pause printing");
    };
}

// Each guarded write tests the keyboard once; a pitch is ten writes.
constexpr int kWritesPerPitch = 10;

TEST(BatchRun, TypedPrintedEditedPrintedAgainAndDropped) {
    BatchFolder f("/home/ann/labels");
    f.label("home/ann/labels/ONE.LBL", kOne);
    f.label("home/ann/labels/TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).type("4").check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(7, 3, 35), "1.    Path : ~/labels            ");
    });
    s.type("\rone\r3\r\rtwo\r2\r\r\r").check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(4, 53, 66), "2 filename(s) ");
        EXPECT_EQ(sc.text(5, 53, 62), "5 label(s)");
    });
    pick(s, 1).check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(11, 10, 68), "Make sure printer is ON, and ON-LINE and paper is adjusted.");
        EXPECT_EQ(sc.at(10, 11).attr, con::MakeAttr(12, 0));
    });
    s.type(" ");
    // Pauses at the second copy of the first entry and the first copy of the second.
    s.typeAtPoll(kWritesPerPitch + 1, "P").check(progress("~/labels/ONE.LBL", 2, 3)).type(" ");
    s.typeAtPoll(2 * kWritesPerPitch, "P").check(progress("~/labels/TWO.LBL", 1, 2)).type(" ");
    s.check([](const con::Screen& sc) {
        EXPECT_TRUE(closingMenuShown(sc));
    });
    pick(s, 1).check([](const con::Screen& sc) {  // the same batch again
        EXPECT_EQ(sc.text(5, 53, 62), "5 label(s)");
    });
    pick(s, 2);             // Edit
    pick(s, 3);             // Remove
    s.type("1\rY");         // the first entry
    pick(s, 4).check([](const con::Screen& sc) { EXPECT_EQ(sc.text(5, 53, 63), "2 label(s) "); });
    pick(s, 1).type(" ");   // print what is left
    pick(s, 2).check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });
    // A new batch starts empty, from the current directory; empty, it goes straight to the
    // closing menu without a printer prompt.
    s.type("4").check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(7, 3, 35), "1.    Path : ~/labels            ");
    });
    s.type("\r\r").check([](const con::Screen& sc) {
        EXPECT_TRUE(closingMenuShown(sc));
    });
    pick(s, 2).check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });

    ScriptRun r = RunScripted(s, f.ports(), f.files());
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(f.printed(), Times(Pitch(kOne), 3) + Times(Pitch(kTwo), 2) + Times(Pitch(kTwo), 2));
}

TEST(BatchRun, TwoUpPrintsPairsForEveryPass) {
    BatchFolder f;
    f.label("L/ONE.LBL", kOne);
    f.label("L/TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s, true).type("4" + PathKeys("/L") + "ONE\r3\r\rTWO\r1\r\r\r");
    s.check([](const con::Screen& sc) { EXPECT_EQ(sc.text(5, 53, 62), "4 label(s)"); });
    pick(s, 1).type(" ");
    s.typeAtPoll(kWritesPerPitch + 1, "P").check(progress("/L/ONE.LBL", 3, 3)).type(" ");
    pick(s, 2);
    ScriptRun r = RunScripted(s, f.ports(), f.files());
    EXPECT_TRUE(s.finished());
    // Three asked of ONE: two pairs, four labels; one of TWO: a pair of its own.
    EXPECT_EQ(f.printed(), Times(Pitch(kOne, true), 2) + Pitch(kTwo, true));
}

TEST(BatchRun, EscStopsTheRunAndTheNextRunPrintsEverything) {
    BatchFolder f;
    f.label("ONE.LBL", kOne);
    f.label("TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).type("4" + PathKeys("") + "ONE\r2\r\rTWO\r1\r\r\r");
    pick(s, 1).type(" ");
    s.typeAtPoll(3, "\x1b");  // before the third write of the first pitch
    s.check([](const con::Screen& sc) {
        EXPECT_TRUE(closingMenuShown(sc));
    });
    pick(s, 1);
    pick(s, 1).type(" ");
    pick(s, 2);
    ScriptRun r = RunScripted(s, f.ports(), f.files());
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(f.printed(), std::string("Ann Smith\r\n") + Times(Pitch(kOne), 2) + Pitch(kTwo));
}

TEST(BatchRun, AbortReturnsToTheMainMenuWithoutPrinting) {
    BatchFolder f;
    f.label("ONE.LBL", kOne);
    con::ScriptBackend s;
    PastStartup(s).type("4" + PathKeys("") + "ONE\r2\r\r\r");
    pick(s, 3).check([](const con::Screen& sc) { EXPECT_TRUE(mainMenuShown(sc)); });
    RunScripted(s, f.ports(), f.files());
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(f.printed(), "");
}

TEST(BatchRun, EntriesThatCannotBeReadAreSkipped) {
    BatchFolder f;
    f.label("ONE.LBL", kOne);
    f.label("GONE.LBL", kOne);
    f.file("SHORT.LBL", labels::EncodeLabel(kTwo).substr(0, 163));
    std::string badLength = labels::EncodeLabel(kTwo);
    badLength[41] = 41;  // the second line claims 41 characters
    f.file("BADLEN.LBL", badLength);
    f.label("TWO.LBL", kTwo);
    con::ScriptBackend s;
    PastStartup(s).type("4" + PathKeys("") + "ONE\r1\r\rGONE\r1\r\rSHORT\r1\r\rBADLEN\r1\r\rTWO\r1\r\r\r");
    s.check([&](const con::Screen&) { f.remove("GONE.LBL"); });  // removed after it was listed
    pick(s, 1).type(" ");
    s.typeAtPoll(kWritesPerPitch + 1, "P").check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(12, 3, 78),
                  "Not printed: /BADLEN.LBL cannot be read as a label." + std::string(25, ' '));
        EXPECT_EQ(sc.text(11, 3, 52), std::string(50, ' '));  // the guard's rows stay clear
        progress("/TWO.LBL", 1, 1)(sc);
    });
    s.type(" ");
    // The run ends on the printing screen until a key, telling how many were left out; the
    // printer is closed by then.
    s.check([&](const con::Screen& sc) {
        EXPECT_EQ(sc.text(8, 3, 78), "3 filename(s) not printed.  -- Press A Key to Continue --" +
                                         std::string(19, ' '));
        EXPECT_EQ(sc.text(12, 3, 53), "Not printed: /BADLEN.LBL cannot be read as a label.");
        EXPECT_EQ(f.printed(), Pitch(kOne) + Pitch(kTwo));
    });
    s.type(" ");
    s.check([](const con::Screen& sc) {
        EXPECT_TRUE(closingMenuShown(sc));
    });
    pick(s, 2);
    RunScripted(s, f.ports(), f.files());
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(f.printed(), Pitch(kOne) + Pitch(kTwo));
}

}  // namespace
