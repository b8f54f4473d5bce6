/*
 * Checks the batch list and the questions that fill it, from plain functions up to scripted
 * dialogs. The first tests cover numbering, the limit of 150 entries, the reading of counts, and
 * the path and file rules. The later ones type whole sessions against a temporary folder of label
 * files, where a path, a name and a count make one entry. The batch state outlives a dialog run,
 * so a later run goes on with the same list and last path. Entry ends at an empty name or at the
 * 150th entry.
 */
#include "batch/batchlist.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batcheditor.h"
#include "tests/batchtest.h"
#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

Entries entriesOf(const batch::BatchState& b) {
    Entries e;
    for (const batch::BatchEntry& entry : b.list) e.emplace_back(entry.name, entry.copies);
    return e;
}

// Numbers count from 1 in the order added; removing one moves the rest up one number, and a
// number outside the list removes nothing.
TEST(BatchList, NumbersFromOneAndRemovalMovesTheRestUp) {
    const struct {
        int remove;
        std::vector<std::string> left;
    } cases[] = {
        {1, {"B", "C"}},      {2, {"A", "C"}},      {3, {"A", "B"}},
        {0, {"A", "B", "C"}}, {4, {"A", "B", "C"}}, {-1, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remove);
        batch::BatchList list;
        for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(list.Add({name, 1}));
        list.Remove(c.remove);
        // Fatal on a mismatch, because the loop below indexes c.left by the list's count and could
        // run past its end.
        ASSERT_EQ(list.Count(), static_cast<int>(c.left.size()));
        for (int n = 1; n <= list.Count(); ++n)
            EXPECT_EQ(list.At(n).name, c.left[static_cast<std::size_t>(n - 1)]) << n;
    }
}

TEST(BatchList, TakesAHundredAndFiftyEntries) {
    batch::BatchList list;
    EXPECT_TRUE(list.Empty());
    for (int n = 1; n <= 150; ++n) {
        // Full has to be false even before the 150th add, which fixes the limit at exactly 150.
        EXPECT_FALSE(list.Full()) << n;
        ASSERT_TRUE(list.Add({std::to_string(n), 1}));
    }
    EXPECT_TRUE(list.Full());
    EXPECT_FALSE(list.Add({"151", 1}));
    EXPECT_EQ(list.Count(), 150);
    EXPECT_EQ(list.At(150).name, "150");
    list.Remove(1);  // room again for one
    EXPECT_TRUE(list.Add({"151", 1}));
    // With the first entry gone, "2" is number 1, "150" has moved to 149, and "151" took the free
    // number 150.
    EXPECT_EQ(list.At(1).name, "2");
    EXPECT_EQ(list.At(150).name, "151");
}

TEST(BatchNumber, SpacesAndDigitsReadAsOneNumber) {
    // Leading spaces and zeros are dropped, but a space between digits spoils the number. Empty,
    // blank and spoiled input give 0, the same as a typed zero, so a count to refuse has a single
    // value.
    const std::pair<const char*, int> cases[] = {
        {"7", 7}, {" 7", 7},  {"  7", 7}, {"007", 7}, {"999", 999}, {"10", 10},
        {"0", 0}, {"000", 0}, {"", 0},    {"   ", 0}, {"1 2", 0},   {"9 9", 0},
    };
    for (const auto& [typed, value] : cases) {
        SCOPED_TRACE(std::string("\"") + typed + "\"");
        EXPECT_EQ(batch::ParseBatchNumber(typed), value);
    }
}

TEST(BatchPath, StartsAtTheCurrentDirectoryAsShown) {
    // The limit of 20 characters applies to the form shown, after home became ~.
    // /home/ann/customers/2024/march shortens to 22 characters and so still falls back to the dot.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home/ann", "~"},
        {"/home/ann/labels", "~/labels"},
        {"/srv/labels", "/srv/labels"},
        {"/abcdefghij/klmnopqr", "/abcdefghij/klmnopqr"},        // 20 characters: fits
        {"/abcdefghij/klmnopqrs", "."},                          // 21: the current directory
        {"/home/ann/customers/2024/03", "~/customers/2024/03"},  // 27 characters, 19 shown
        {"/home/ann/customers/2024/march", "."},
    };
    for (const auto& [start, shown] : cases) {
        SCOPED_TRACE(start);
        BatchFolder f(start);
        EXPECT_EQ(batch::StartingPath(f.Files()), shown);
    }
}

TEST(BatchPath, CompletedWithOneClosingSeparator) {
    // A closing slash or backslash is kept; otherwise a slash is added, even after a bare drive.
    // An empty path means the root, and ~ is left unexpanded.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},
        {"/LABELS", "/LABELS/"},
        {"/LABELS/", "/LABELS/"},
        {"C:\\L\\", "C:\\L\\"},
        {"C:", "C:/"},
        {".", "./"},
        {"~", "~/"},
    };
    for (const auto& [typed, completed] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(batch::CompletedPath(typed), completed);
    }
}

TEST(BatchFile, OnlyAnExistingFileWithoutWildcards) {
    BatchFolder f;
    // Created in lower case but looked up in capitals and mixed case, so the match must ignore
    // case. The name without a leading slash resolves too, because the folder starts at the root.
    f.Label("labels/smith.lbl", {"A", "", "", ""});
    f.Folder("labels/DIR.LBL");
    // The first two wildcard names would match smith.lbl, so their false results show that
    // wildcards are refused, not expanded.
    const std::pair<const char*, bool> cases[] = {
        {"/LABELS/SMITH.LBL", true},  {"/labels/Smith.lbl", true}, {"LABELS/SMITH.LBL", true},
        {"/LABELS/JONES.LBL", false}, {"/LABELS/SM*.LBL", false},  {"/LABELS/SMIT?.LBL", false},
        {"/LABELS/*.LBL", false},     {"/LABELS/DIR.LBL", false},  {"/NOPE/SMITH.LBL", false},
    };
    for (const auto& [name, accepted] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(batch::EntryFileExists(f.Files(), name), accepted);
    }
}

class BatchEntry : public ::testing::Test {
protected:
    void SetUp() override {
        f.Label("LABELS/SMITH.LBL", {"Smith", "", "", ""});
        f.Label("LABELS/JONES.LBL", {"Jones", "", "", ""});
        f.Label("LABELS/ABCDEFGH.LBL", {"Long", "", "", ""});
        f.Label("A.LBL", {"A", "", "", ""});
        f.Folder("LABELS/DIR.LBL");
        b.lastPath = "/";
    }
    // Runs list entry on b with the keys; true when the dialog ended by itself.
    bool Run(const std::string& keys) {
        // The script is new for each call but b is not cleared: entries from an earlier call
        // remain.
        con::ScriptBackend s;
        s.Type(keys);
        return RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); });
    }
    BatchFolder f;
    batch::BatchState b;
};

TEST_F(BatchEntry, AnswersToEntries) {
    const std::string toLabels = PathKeys("/labels");
    // One entry reads path Enter, name Enter, count Enter. A lone \r at the path accepts the
    // default, so "\rJONES\r2\r" adds from the same folder, and the closing "\r\r" is that default
    // followed by an empty name. A missing file skips the count question: after "NOPE\r" the next
    // \r already answers the path.
    struct Case {
        const char* what;
        std::string keys;
        Entries entries;
        // A typed path is remembered whether or not its label is accepted, so this changes even
        // where no entry is expected.
        const char* lastPath;
    } cases[] = {
        {"nothing typed", "\r\r", {}, "/"},
        {"empty path is the root", PathKeys("") + "a\r2\r\r\r", {{"/A.LBL", 2}}, "/"},
        {"capitals and a closing separator",
         toLabels + "smith\r3\r\r\r",
         {{"/LABELS/SMITH.LBL", 3}},
         "/LABELS/"},
        {"no second separator",
         PathKeys("/LABELS/") + "SMITH\r1\r\r\r",
         {{"/LABELS/SMITH.LBL", 1}},
         "/LABELS/"},
        {"007, a leading space and 999",
         toLabels + "SMITH\r007\r\rJONES\r 7\r\rSMITH\r999\r\r\r",
         {{"/LABELS/SMITH.LBL", 7}, {"/LABELS/JONES.LBL", 7}, {"/LABELS/SMITH.LBL", 999}},
         "/LABELS/"},
        {"counts that are refused",
         toLabels + "SMITH\r0\r\rSMITH\r000\r\rSMITH\r1 2\r\rSMITH\r\r\r\r",
         {},
         "/LABELS/"},
        {"refusals keep what came before",
         toLabels + "SMITH\r4\r\rNOPE\r\rSM*\r\rSMIT?\r\rDIR\r\r\r",
         {{"/LABELS/SMITH.LBL", 4}},
         "/LABELS/"},
        {"a refused path is the next default",
         toLabels + "NOPE\r\rJONES\r2\r\r\r",
         {{"/LABELS/JONES.LBL", 2}},
         "/LABELS/"},
        {"eight characters of a name",
         toLabels + "ABCDEFGHIJ\r5\r\r\r",
         {{"/LABELS/ABCDEFGH.LBL", 5}},
         "/LABELS/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state also loses the lastPath given by SetUp, hence the next line.
        b = batch::BatchState{};
        b.lastPath = "/";
        ASSERT_TRUE(Run(c.keys));
        EXPECT_EQ(entriesOf(b), c.entries);
        EXPECT_EQ(b.lastPath, c.lastPath);
    }
}

TEST_F(BatchEntry, PathFieldHoldsTwentyCharacters) {
    // /LABELS/ABCDEFGHIJKL is exactly 20 characters, so the mnop typed after it below is dropped.
    f.Label("LABELS/ABCDEFGHIJKL/SMITH.LBL", {"S", "", "", ""});
    f.Label("LABELS/ABCDEFGHIJKL/JONES.LBL", {"J", "", "", ""});
    // Typed past the field, then offered back as a default one character longer than it.
    con::ScriptBackend s;
    s.Type(PathKeys("/labels/abcdefghijklmnop") + "SMITH\r1\r").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(8, 16, 35), "/LABELS/ABCDEFGHIJKL");
    });
    s.Type("\rJONES\r2\r\r\r");
    ASSERT_TRUE(RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); }));
    EXPECT_EQ(entriesOf(b), (Entries{{"/LABELS/ABCDEFGHIJKL/SMITH.LBL", 1},
                                     {"/LABELS/ABCDEFGHIJKL/JONES.LBL", 2}}));
}

TEST_F(BatchEntry, LinesFollowEachOtherAndRefusalsLeaveTwoLines) {
    con::ScriptBackend s;
    // One entry is stored and two are refused, so the number stays at 2 from the second line on.
    // The refusal on row 8 puts its messages on rows 9 and 10 and the next question on row 12; the
    // one on row 12 leads to row 16.
    s.Type(PathKeys("/LABELS") + "SMITH\r2\r" + "\rNOPE\r" + "\rJONES\r0\r");
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 60), "1. " + std::string(3, ' ') + "Path : /LABELS" +
                                         std::string(13, ' ') + "  Filename : SMITH   .LBL");
        EXPECT_EQ(sc.Text(7, 61, 77), "  How many? : 2  ");
        EXPECT_EQ(sc.Text(8, 3, 5), "2. ");
        // Centred on an 80-column line, inside the window: one column further right.
        const std::string missing = "The file /LABELS/NOPE.LBL does not exist!";
        // The message has 41 characters: (80 - 41) / 2 = 19, a zero-based index, which is screen
        // column 20, the cell whose colour is checked below.
        EXPECT_EQ(sc.Text(9).find(missing), std::size_t((80 - missing.size()) / 2));
        EXPECT_NE(sc.Text(10).find("It is not added to the batch list."), std::string::npos);
        EXPECT_EQ(sc.Text(12, 3, 5), "2. ");
        EXPECT_NE(sc.Text(13).find("You must answer a non-0 amount to the question 'How Many?'"),
                  std::string::npos);
        EXPECT_NE(sc.Text(14).find("This label is not added to the batch."), std::string::npos);
        EXPECT_EQ(sc.Text(16, 3, 5), "2. ");
        EXPECT_EQ(sc.Text(16, 16, 35), "/LABELS/            ");
        // Colours: the number yellow, the caption light red, the fields white on blue.
        EXPECT_EQ(sc.At(3, 16).attr, con::MakeAttr(14, 0));
        EXPECT_EQ(sc.At(9, 16).attr, con::MakeAttr(12, 0));
        EXPECT_EQ(sc.At(16, 16).attr, con::MakeAttr(15, 1));
        EXPECT_EQ(sc.At(57, 7).attr, con::MakeAttr(15, 1));
        EXPECT_EQ(sc.At(20, 9).attr, con::MakeAttr(9, 0));
    });
    s.Type("\r\r");
    ASSERT_TRUE(RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); }));
    EXPECT_EQ(entriesOf(b), (Entries{{"/LABELS/SMITH.LBL", 2}}));
}

TEST_F(BatchEntry, WindowClearedOnceALineWouldFallBelowItsRow15) {
    con::ScriptBackend s;
    s.Type(PathKeys("/LABELS") + "SMITH\r1\r");
    // Screen row 7 is window row 1, so 15 entries end on screen row 21 and the 16th line has to
    // start over at row 7.
    for (int i = 2; i <= 15; ++i) s.Type("\rSMITH\r1\r");
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 6), "16. ");
        for (int y = 8; y <= 23; ++y) EXPECT_EQ(sc.Text(y, 2, 79), std::string(78, ' ')) << y;
        EXPECT_EQ(sc.Text(2).find("Please type the names"), 6u);  // the instructions stay
        EXPECT_EQ(sc.At(1, 24).ch, 200);                          // and so does the frame
    });
    // A refusal on window row 13 would leave the next line on row 17: cleared as well, but the
    // refusal stays in view on the top rows and the next line begins below it.
    for (int i = 16; i <= 27; ++i) s.Type("\rSMITH\r1\r");
    s.Type("\rNOPE\r");
    s.Check([](const con::Screen& sc) {
        EXPECT_NE(sc.Text(7).find("The file /LABELS/NOPE.LBL does not exist!"), std::string::npos);
        EXPECT_NE(sc.Text(8).find("It is not added to the batch list."), std::string::npos);
        EXPECT_EQ(sc.At(20, 7).attr, con::MakeAttr(9, 0));
        EXPECT_EQ(sc.Text(9, 2, 79), std::string(78, ' '));
        EXPECT_EQ(sc.Text(10, 3, 6), "28. ");
        for (int y = 11; y <= 23; ++y) EXPECT_EQ(sc.Text(y, 2, 79), std::string(78, ' ')) << y;
    });
    // From there the rule goes on as before: lines down to window row 15, then cleared.
    s.Type("\rJONES\r0\r");  // refused again on window row 4: its lines fit below it
    s.Check([](const con::Screen& sc) {
        EXPECT_NE(sc.Text(11).find("You must answer a non-0 amount"), std::string::npos);
        // Window row 4 + 4 = 8 is screen row 14. The number is still 28, as neither refusal stored
        // anything.
        EXPECT_EQ(sc.Text(14, 3, 6), "28. ");
    });
    for (int i = 28; i <= 34; ++i) s.Type("\rSMITH\r1\r");  // window rows 8 to 14
    s.Type("\rSMITH\r1\r");                                 // row 15: the next is cleared
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 6), "36. ");
        EXPECT_EQ(sc.Text(8, 2, 79), std::string(78, ' '));
    });
    s.Type("\r\r");
    ASSERT_TRUE(RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); }));
    EXPECT_EQ(b.list.Count(), 35);
}

TEST_F(BatchEntry, EndsByItselfAtTheHundredAndFiftiethEntry) {
    // PathKeys already ends the first path question; the later entries need a leading \r to accept
    // the default.
    std::string keys = PathKeys("/LABELS") + "SMITH\r999\r";
    for (int i = 2; i <= 150; ++i) keys += "\rSMITH\r999\r";
    ASSERT_TRUE(Run(keys));  // no question after the 150th: the keys run out exactly
    EXPECT_EQ(b.list.Count(), 150);
    EXPECT_EQ(batch::TotalLabels(b), 149850u);

    // Add on a full list: a message and a key, nothing stored.
    con::ScriptBackend s;
    // b still holds the 150 entries of the run above. The check is queued before the key, as the
    // message must be up before anything is typed.
    s.Check([](const con::Screen& sc) {
        EXPECT_NE(sc.Text(11).find("The batch list is full (150 labels)."), std::string::npos);
    });
    s.Type("\r");
    ASSERT_TRUE(RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); }));
    EXPECT_EQ(b.list.Count(), 150);
}

TEST_F(BatchEntry, AddContinuesTheNumbersAndThePath) {
    b.lastPath = "/LABELS/";
    // The same label may be listed twice; both stay separate entries, so the next number is 3.
    b.list.Add({"/A.LBL", 1});
    b.list.Add({"/A.LBL", 2});
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(7, 3, 5), "3. ");
        EXPECT_EQ(sc.Text(7, 16, 35), "/LABELS/            ");
    });
    s.Type("\rJONES\r4\r\r\r");
    ASSERT_TRUE(RunDialog(s, [&] { batch::EnterBatchList(b, f.Files()); }));
    EXPECT_EQ(entriesOf(b), (Entries{{"/A.LBL", 1}, {"/A.LBL", 2}, {"/LABELS/JONES.LBL", 4}}));
}

}  // namespace
