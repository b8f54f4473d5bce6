/*
 * Scripted sessions drive the batch editor dialog and check its screens, its changes to the list
 * and the outcome it returns. A test fills the fixture's batch state, queues keys and screen
 * checks in a script, and only then runs the dialog, which works through the queue in order. The
 * statistics menu has Print, Edit and Abort as topics 1 to 3; Edit opens a second menu where 1
 * lists, 3 removes and 4 goes back. A script must lead out of both menus, or empty the list, for
 * the dialog to end.
 */
#include "batch/batcheditor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/dospath.h"
#include "platform/terminal/keys.h"
#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace {

// Picks topic n of a menu whose first topic is highlighted.
con::ScriptBackend& pick(con::ScriptBackend& s, int n) {
    // pick(s, 3) queues Down, Down, Enter; pick(s, 1) queues Enter alone.
    for (int i = 1; i < n; ++i) s.Key(keys::kDown);
    return s.Key(keys::kEnter);
}

batch::BatchState listOf(const std::vector<int>& counts) {
    batch::BatchState b;
    // Count() is read before the entry goes in, so listOf({5, 10, 1}) gives /L/1.LBL with 5
    // copies, /L/2.LBL with 10 and /L/3.LBL with 1.
    for (int n : counts)
        b.list.Add({"/L/" + std::to_string(b.list.Count() + 1) + ".LBL", static_cast<int16_t>(n)});
    return b;
}

std::vector<std::string> namesOf(const batch::BatchState& b) {
    std::vector<std::string> r;
    for (const batch::BatchEntry& e : b.list) r.push_back(e.name);
    return r;
}

class BatchEditor : public ::testing::Test {
protected:
    bool Run(con::ScriptBackend& s) {
        return RunDialog(s, [&] { outcome = batch::EditBatch(b, files); });
    }
    // Must stay above files, whose initializer calls dir.Path(); members are constructed in the
    // order declared.
    TempDir dir;
    dos::Files files{dos::Rooted{dir.Path().string()}};
    batch::BatchChoice outcome = batch::BatchChoice::Nothing;
    batch::BatchState b;
};

TEST_F(BatchEditor, StatisticsAndTheThreeOutcomes) {
    for (int choice : {1, 3}) {
        SCOPED_TRACE(choice);
        b = listOf({5, 10, 1});
        con::ScriptBackend s;
        s.Check([](const con::Screen& sc) {
            EXPECT_NE(sc.Text(2).find("Batch Statistics"), std::string::npos);
            // Text takes a row and the first and last column, both included, while At takes the
            // column first. The caption fills columns 3 to 52, so the value starts at 53.
            EXPECT_EQ(sc.Text(4, 3, 65),
                      "Total number of filenames in batch              : 3 filename(s)");
            EXPECT_EQ(sc.Text(5, 3, 63),
                      "Total number of labels needed to complete batch : 16 label(s)");
            EXPECT_EQ(sc.At(3, 4).attr, con::MakeAttr(12, 0));
            EXPECT_EQ(sc.At(53, 4).attr, con::MakeAttr(11, 0));
            EXPECT_EQ(sc.At(1, 25).ch, 177);  // the backdrop reaches row 25 here
        });
        pick(s, choice);
        ASSERT_TRUE(Run(s));
        EXPECT_EQ(outcome, choice == 1 ? batch::BatchChoice::Print : batch::BatchChoice::Abort);
    }
    // An empty list: no statistics, no menu, nothing to do.
    b = batch::BatchState{};
    con::ScriptBackend s;
    ASSERT_TRUE(Run(s));
    // outcome still holds Abort from the loop's last pass, so Nothing has to come from this run.
    EXPECT_EQ(outcome, batch::BatchChoice::Nothing);
    EXPECT_TRUE(s.Finished());
}

TEST_F(BatchEditor, TotalsBeyondSixteenBits) {
    // 150 * 999 = 149850 does not fit 16 bits; a total cut to that width would read 18778.
    b = listOf(std::vector<int>(150, 999));
    EXPECT_EQ(batch::TotalLabels(b), 149850u);
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(4, 53, 68), "150 filename(s) ");
        EXPECT_EQ(sc.Text(5, 53, 68), "149850 label(s) ");
    });
    pick(s, 3);
    ASSERT_TRUE(Run(s));
}

// Entries start on row 4, so 3 of them end on row 6 with the pause on row 7, and 18 end on row 21
// with the pause on row 22. Exactly 18 pause twice on the same entry, once for the full page and
// once for the end of the list.
TEST_F(BatchEditor, ListingPausesAfterEveryEighteenEntriesAndAtTheEnd) {
    struct Case {
        int count;
        std::vector<std::pair<int, int>> pauses;  // the entry shown on screen row 22 or 23 at
                                                  // each pause, and the row of the pause text
    } cases[] = {
        {3, {{3, 7}}},
        {18, {{18, 22}, {18, 22}}},
        {40, {{18, 22}, {36, 23}, {40, 23}}},
    };
    const std::string kPause = "  -- Press A Key to Continue --";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        b = listOf(std::vector<int>(static_cast<std::size_t>(c.count), 7));
        con::ScriptBackend s;
        pick(s, 2);  // Edit
        pick(s, 1);  // List
        for (const auto& [entry, row] : c.pauses) {
            // entry and row are copied because the check runs later, inside Run, when this loop
            // has ended; kPause outlives that call and may stay a reference.
            s.Check([&, entry = entry, row = row](const con::Screen& sc) {
                EXPECT_EQ(sc.Text(row, 2, 1 + static_cast<int>(kPause.size())), kPause);
                const std::string shown = " " + std::to_string(entry) + ".";
                EXPECT_EQ(sc.Text(row - 1, 2, 1 + static_cast<int>(shown.size())), shown);
            });
            s.Type(" ");
        }
        s.Check([](const con::Screen& sc) {  // back at the edit menu
            EXPECT_NE(sc.Text(1, 1, 80).find(std::string(1, char(177))), std::string::npos);
        });
        pick(s, 4);  // Continue
        pick(s, 3);  // Abort
        ASSERT_TRUE(Run(s));
        EXPECT_EQ(b.list.Count(), c.count);
    }
}

TEST_F(BatchEditor, ListLineLayout) {
    b = {};
    b.list.Add({"/L/1.LBL", 3});
    // The length is made up of a path of 20 characters, a separator and a name of 8 + 4.
    b.list.Add({"/LABELS/CUSTOMERS/24/ABCDEFGH.LBL", 999});  // 33 characters, the longest
    con::ScriptBackend s;
    pick(s, 2);
    pick(s, 1);
    s.Check([](const con::Screen& sc) {
        EXPECT_NE(sc.Text(2).find("Batch List"), std::string::npos);
        // Number and caption take 21 characters, so names begin in column 23. A short name is
        // padded to 28 characters, putting the count in column 51; the 33-character one pushes it
        // to column 57.
        EXPECT_EQ(sc.Text(4, 2, 68), " 1.  Path/Filename : /L/1.LBL" + std::string(20, ' ') +
                                         "How many? : 3" + std::string(5, ' '));
        // A long name is never covered by the count after it.
        EXPECT_EQ(sc.Text(5, 2, 71),
                  " 2.  Path/Filename : /LABELS/CUSTOMERS/24/ABCDEFGH.LBL How many? : 999");
        EXPECT_EQ(sc.At(7, 4).attr, con::MakeAttr(11, 0));
        EXPECT_EQ(sc.At(23, 4).attr, con::MakeAttr(12, 0));
    });
    s.Type(" ");
    pick(s, 4);
    pick(s, 3);
    ASSERT_TRUE(Run(s));
}

TEST_F(BatchEditor, Removal) {
    struct Case {
        const char* what;
        // A number and Enter choose the entry, then Y or N in either case answers the question.
        // The x and q in "2\rxqn" are neither, so the question has to wait for the n.
        std::string keys;  // at the removal screen
        std::vector<std::string> left;
    } cases[] = {
        {"entry 2 of 4", "2\rY", {"/L/1.LBL", "/L/3.LBL", "/L/4.LBL"}},
        {"the last", "4\ry", {"/L/1.LBL", "/L/2.LBL", "/L/3.LBL"}},
        {"the first", "1\rY", {"/L/2.LBL", "/L/3.LBL", "/L/4.LBL"}},
        {"answered No", "2\rxqn", {"/L/1.LBL", "/L/2.LBL", "/L/3.LBL", "/L/4.LBL"}},
        {"too high, then 3", "5\r 999\r 3\rY", {"/L/1.LBL", "/L/2.LBL", "/L/4.LBL"}},
        {"silently asked again", "0\r\r1 2\r000\r2\rY", {"/L/1.LBL", "/L/3.LBL", "/L/4.LBL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies equal the number in the name, so an entry whose count did not move along with its
        // name shows up below.
        b = listOf({1, 2, 3, 4});
        con::ScriptBackend s;
        pick(s, 2);
        pick(s, 3);
        s.Type(c.keys);
        pick(s, 4);
        s.Check([n = c.left.size()](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(4, 53, 53), std::to_string(n));  // statistics anew
        });
        pick(s, 3);
        ASSERT_TRUE(Run(s));
        EXPECT_EQ(namesOf(b), c.left);
        for (const batch::BatchEntry& e : b.list)  // the copies moved up with their names
            EXPECT_EQ(e.name, "/L/" + std::to_string(e.copies) + ".LBL");
    }
}

TEST_F(BatchEditor, RemovalScreen) {
    b = {};
    for (const char* name : {"/L/1.LBL", "/LABELS/CUSTOMERS/24/ABCDEFGH.LBL", "/L/3.LBL"})
        b.list.Add({name, static_cast<int16_t>(b.list.Count() + 1)});
    con::ScriptBackend s;
    pick(s, 2);
    pick(s, 3);
    s.Type("7\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 3, 38), "Which # would you like to delete? : ");
        EXPECT_EQ(sc.Text(3, 3, 38), "The batch list doesn't go that high!");
        EXPECT_EQ(sc.At(3, 3).attr, con::MakeAttr(9, 0));
        // The prompt is 36 characters long from column 3, so its answer field begins in column 39.
        EXPECT_EQ(sc.At(39, 2).attr, con::MakeAttr(15, 4));
    });
    s.Type(" 0\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(3, 3, 39), std::string(37, ' '));  // the message erased, none new
    });
    s.Type("2\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(4, 3, 69),
                  "2.  Path/Filename : /LABELS/CUSTOMERS/24/ABCDEFGH.LBL How Many? : 2");
        EXPECT_EQ(sc.Text(5, 3, 36), "Really delete this label? (Y/N) : ");
    });
    s.Type("N");
    pick(s, 4);
    pick(s, 3);
    ASSERT_TRUE(Run(s));
    EXPECT_EQ(b.list.Count(), 3);
}

TEST_F(BatchEditor, EmptiedListEndsWithNoOutcome) {
    b = listOf({5});
    con::ScriptBackend s;
    pick(s, 2);
    pick(s, 3);
    s.Type("1\rY");
    pick(s, 3);  // Remove again on the empty list: straight back to the edit menu
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 3, 38).find("Which #"), std::string::npos);
    });
    pick(s, 4);  // Continue: the editor ends, no statistics shown
    ASSERT_TRUE(Run(s));
    EXPECT_EQ(b.list.Count(), 0);
    EXPECT_EQ(outcome, batch::BatchChoice::Nothing);
}

}  // namespace
