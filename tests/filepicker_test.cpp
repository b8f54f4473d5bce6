/*
 * Runs the file picker against a temporary directory with a scripted console in place of a real
 * one. Each test writes files, queues keys, mouse events and screen checks in the order they
 * should happen, and only then calls the picker, which works through them until it returns an
 * answer. The tests then compare the answer, the path handed back and the current directory.
 * Screen positions are worked out from a name's index, four names to a row and sixty to a page.
 */
#include "ui/filepicker.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

namespace key = con::key;

// Screen places of the default box: corner (15, 5), detail row 6, names from row 8.
constexpr int kNameX = 17, kNameY = 8, kCell = 14, kBottomRow = 23;
// Cells start at columns 17, 31, 45 and 59. Name 59 lands at column 59, row 22, the last place of
// a page; name 60 is back at column 17, row 8.
int nameX(int i) { return kNameX + (i % 4) * kCell; }
int nameY(int i) { return kNameY + (i % 60) / 4; }

// The picker draws on the shared console, so it is reset before each test.
class DirPicker : public ::testing::Test {
protected:
    void SetUp() override { con::Reset(); }
    // The picked name, or "<left>" / "<unreadable>" for the other outcomes.
    std::string Pick(std::string& path, const std::string& mask = "*.LBL") {
        // The script is the console's backend only while this call runs, so keys and checks have
        // to be queued before it.
        con::BackendScope scope(script);
        return Shown(ui::PickFile(files, path, mask, ui::DefaultPickerSettings()));
    }
    // Turns the outcome into one string so that a test can compare a pick and a refusal in the
    // same way. It is static and takes the answer, so tests with a backend of their own use it
    // too.
    static std::string Shown(const ui::PickAnswer& a) {
        using Outcome = ui::PickAnswer::Outcome;
        return a.outcome == Outcome::Picked ? a.name
               : a.outcome == Outcome::Left ? "<left>"
                                            : "<unreadable>";
    }
    // Declared before files, which takes its root from this directory's path as it is constructed.
    TempDir t;
    dos::Files files{dos::Rooted{t.Path().string()}};
    con::ScriptBackend script;
};

TEST_F(DirPicker, ShowsMatchingNamesInOrderAndReturnsThePick) {
    t.Write("labels/smith.lbl", std::string(164, '\0'));
    t.Write("labels/Adams.LBL", "");
    t.Write("labels/notes.txt", "");
    // Writing a file inside it makes OLD.LBL a folder whose own name matches the mask.
    t.Write("labels/OLD.LBL/inner.doc", "");
    t.Write("labels/a very long label name.lbl", "");
    // Text takes a row and its first and last column, both included, so +12 reads 13 columns: 12
    // characters of a long name and the mark that it was cut.
    script.Check([](const con::Screen& s) {
        EXPECT_NE(s.Text(5, 15, 73).find(" Directory /LABELS/*.LBL "), std::string::npos);
        EXPECT_EQ(s.Text(kNameY, nameX(0), nameX(0) + 12), "a very long \xaf");
        EXPECT_EQ(s.Text(kNameY, nameX(1), nameX(1) + 12), "Adams.LBL    ");
        EXPECT_EQ(s.Text(kNameY, nameX(2), nameX(2) + 12), "OLD.LBL      ");
        EXPECT_EQ(s.Text(kNameY, nameX(3), nameX(3) + 12), "smith.lbl    ");
        EXPECT_EQ(s.Text(kNameY + 1, nameX(0), nameX(0) + 12), std::string(13, ' '));  // no .txt
        // The full name of the highlighted entry on the detail row; colours as set.
        EXPECT_EQ(s.Text(6, 17, 46), "a very long label name.lbl    ");
        // Four different looks: the highlighted name, a plain file, a folder and the frame.
        EXPECT_EQ(s.At(nameX(0), kNameY).attr, con::MakeAttr(15, 1));
        EXPECT_EQ(s.At(nameX(1), kNameY).attr, con::MakeAttr(0, 7));
        EXPECT_EQ(s.At(nameX(2), kNameY).attr, con::MakeAttr(14, 7));
        EXPECT_EQ(s.At(15, 5).attr, con::MakeAttr(4, 7));
        EXPECT_EQ(s.At(15, 5).ch, 218);
        std::string bottom = s.Text(kBottomRow, 15, 73);
        EXPECT_NE(bottom.find(" Esc-quit  \x11\xd9 to select "), std::string::npos);
        EXPECT_EQ(bottom.find("PgDn"), std::string::npos);
    });
    // Home and End do nothing; the arrows move the highlight.
    script.Key(key::End).Check([](const con::Screen& s) {
        EXPECT_EQ(s.Text(6, 17, 46), "a very long label name.lbl    ");
    });
    // Three steps from index 0 reach smith.lbl at index 3, and Home leaves the highlight there.
    script.Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Home);
    script.Check([](const con::Screen& s) {
        EXPECT_NE(s.Text(6, 17, 72).find("smith.lbl"), std::string::npos);
        // 164 is the size written above; the file is new, so only the start of its year can be
        // fixed here.
        EXPECT_NE(s.Text(6, 17, 72).find(" 164  20"), std::string::npos);  // size and date
        EXPECT_EQ(s.At(71, 6).ch, s.Text(6, 17, 71).back());               // ends at the right edge
        EXPECT_NE(s.At(71, 6).ch, ' ');
    });
    script.Key(key::Enter);
    std::string path = "/LABELS";
    EXPECT_EQ(Pick(path), "smith.lbl");
    // The path keeps the case it was given and gains a slash, while the current directory below
    // has the case on disk.
    EXPECT_EQ(path, "/LABELS/");
    EXPECT_EQ(files.CurrentPath(), "/labels");  // the picked directory stays current
}

TEST_F(DirPicker, EnterOnASubdirectoryListsAllItsFiles) {
    t.Write("OLD.LBL/inner.doc", "");
    t.Write("OLD.LBL/b.lbl", "");
    script.Check([](const con::Screen& s) { EXPECT_EQ(s.Text(6, 17, 35), "Directory /OLD.LBL "); });
    script.Key(key::Enter).Check([](const con::Screen& s) {
        // Inside the folder the mask becomes *.*, so inner.doc is listed although it would not
        // match *.LBL.
        EXPECT_NE(s.Text(5, 15, 73).find(" Directory /OLD.LBL/*.* "), std::string::npos);
        EXPECT_EQ(s.Text(kNameY, nameX(0), nameX(2) + 8), "..            b.lbl         inner.doc");
    });
    // The ".." entry takes index 0, so two steps reach inner.doc at index 2.
    script.Key(key::Right).Key(key::Right).Key(key::Enter);
    std::string path = "/";
    EXPECT_EQ(Pick(path), "inner.doc");
    EXPECT_EQ(path, "/OLD.LBL/");
    EXPECT_EQ(files.CurrentPath(), "/OLD.LBL");
}

// The mouse: the wheel moves the highlight as the arrows do, a press of the left button on a
// name highlights and picks it, a press beside the names does nothing, and the right button is
// Esc.
TEST_F(DirPicker, TheMouseMovesPicksAndLeaves) {
    // Five names fill the first row and put e.lbl, index 4, alone in the second.
    for (const char* name : {"a.lbl", "b.lbl", "c.lbl", "d.lbl", "e.lbl"}) t.Write(name, "");
    auto highlighted = [](int i) {
        return [i](const con::Screen& s) {
            EXPECT_EQ(s.At(nameX(i), nameY(i)).attr, con::MakeAttr(15, 1)) << "name " << i;
        };
    };
    auto press = [](int x, int y) { return keys::MouseAt(keys::kMouseLeftButton, x, y); };
    // One wheel step is a whole row of names, from index 0 to 4.
    script.Key(keys::kMouseDown).Check(highlighted(4));
    // Name 4 has no neighbour on its right, so the expected way is 4, 0, 1.
    script.Key(keys::kMouseRight).Key(keys::kMouseUp).Key(keys::kMouseRight).Check(highlighted(1));
    // None of these presses hits a name: column 30 lies between the cells starting at 17 and 31,
    // and the place below b.lbl would be index 5.
    script
        .Key(press(nameX(0) + 13, kNameY))  // the column between two names
        .Key(press(20, 6))                  // the detail row
        .Key(press(nameX(1), kNameY + 1))   // under the last name of a row
        .Check(highlighted(1));
    // Column 57 is the last of the cell, well past the five letters of c.lbl, and still counts as
    // the name.
    script.Key(press(nameX(2) + 12, kNameY));
    std::string path = "/";
    EXPECT_EQ(Pick(path), "c.lbl");
    EXPECT_TRUE(script.Finished());

    con::ScriptBackend right;
    // The press is on b.lbl, which shows that the right button leaves even over a name.
    right.Key(keys::kMouseDown).Key(keys::MouseAt(keys::kMouseRightButton, nameX(1), kNameY));
    con::BackendScope scope(right);
    EXPECT_EQ(Shown(ui::PickFile(files, path, "*.LBL", ui::DefaultPickerSettings())), "<left>");
}

TEST_F(DirPicker, PagesOfSixtyNames) {
    // L1000 to L1129 make pages of 60, 60 and 10 names.
    for (int i = 0; i < 130; ++i) t.Write("many/L" + std::to_string(1000 + i) + ".LBL", "");
    script.Check([](const con::Screen& s) {
        std::string bottom = s.Text(kBottomRow, 15, 73);
        EXPECT_NE(bottom.find("PgDn"), std::string::npos);
        EXPECT_EQ(bottom.find("PgUp"), std::string::npos);
        EXPECT_EQ(s.Text(nameY(59), nameX(59), nameX(59) + 8), "L1059.LBL");
    });
    // The highlight goes from index 1 to 61, the same place one page on.
    script.Key(key::Right).Key(key::PgDn).Check([](const con::Screen& s) {
        EXPECT_EQ(s.Text(kNameY, nameX(0), nameX(0) + 8), "L1060.LBL");
        EXPECT_EQ(s.At(nameX(1), kNameY).attr, con::MakeAttr(15, 1));  // same place, new page
        std::string bottom = s.Text(kBottomRow, 15, 73);
        EXPECT_NE(bottom.find("PgUp"), std::string::npos);
        EXPECT_NE(bottom.find("PgDn"), std::string::npos);
    });
    script.Key(key::PgDn).Check([](const con::Screen& s) {
        EXPECT_EQ(s.Text(kNameY, nameX(0), nameX(1) + 8), "L1120.LBL     L1121.LBL");
        // The last page holds indexes 0 to 9, so place 10 is the first empty one.
        EXPECT_EQ(s.Text(nameY(10), nameX(10), nameX(10) + 8), std::string(9, ' '));
        EXPECT_EQ(s.Text(kBottomRow, 15, 73).find("PgDn"), std::string::npos);
    });
    // Down below the last name stays; Up crosses back to the page before.
    script.Key(key::Down).Key(key::Down).Key(key::Down).Key(key::Up).Key(key::Up).Key(key::Up);
    script.Key(key::Enter);
    std::string path = "MANY";
    EXPECT_EQ(Pick(path), "L1117.LBL");
}

TEST_F(DirPicker, NothingMatchedAndFailures) {
    t.Write("empty/readme.txt", "");
    t.Write("file.lbl", "");
    // With no names listed, Enter has nothing to pick and ends the same way as Esc.
    for (key::Key k : {key::Enter, key::Esc}) {
        con::ScriptBackend s;
        s.Check([](const con::Screen& sc) {
             EXPECT_EQ(sc.Text(6, 17, 26), "No File(s)");
             EXPECT_EQ(sc.Text(kBottomRow, 15, 73).find("to select"), std::string::npos);
         })
            .Key(key::Down)
            .Key(k);
        con::BackendScope scope(s);
        std::string path = "/EMPTY";
        EXPECT_EQ(Shown(ui::PickFile(files, path, "*.LBL", ui::DefaultPickerSettings())), "<left>");
    }
    // Here file.lbl is listed, so Esc leaves while there is a name to pick.
    script.Key(key::Esc);
    std::string path = "/";
    EXPECT_EQ(Pick(path), "<left>");

    // A directory that cannot be made current: nothing shown, nothing changed.
    ASSERT_TRUE(files.ChangeDirectory("EMPTY"));
    // A missing folder, a file where a folder is needed, and another drive.
    for (const char* bad : {"/MISSING", "/FILE.LBL", "Q:\\"}) {
        SCOPED_TRACE(bad);
        // Clears the box left by the calls before; otherwise the check of the corner below could
        // not tell that nothing was drawn.
        con::Reset();
        std::string p = bad;
        EXPECT_EQ(Pick(p), "<unreadable>");
        EXPECT_EQ(p, bad);
        EXPECT_EQ(con::GetScreen().At(15, 5), con::Cell{});
        EXPECT_EQ(files.CurrentPath(), "/empty");
    }
}

TEST_F(DirPicker, MonochromeColours) {
    t.Write("d/x.lbl", "");
    // Makes y.lbl a folder at index 1, so the last check is of a folder's colours and the one
    // before it of the highlighted x.lbl.
    t.Write("d/y.lbl/z", "");
    script.SetMonochrome(true);
    script.Check([](const con::Screen& s) {
        EXPECT_EQ(s.At(15, 5).attr, con::MakeAttr(15, 0));
        EXPECT_EQ(s.At(nameX(0), kNameY).attr, con::MakeAttr(0, 7));
        EXPECT_EQ(s.At(nameX(1), kNameY).attr, con::MakeAttr(7, 0));
    });
    script.Key(key::Esc);
    // A relative path in the other case: it is found as the folder d under the root.
    std::string path = "D";
    EXPECT_EQ(Pick(path), "<left>");
}

}  // namespace
