#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "batch/batcheditor.h"
#include "batch/batchlist.h"
#include "platform/scriptbackend.h"
#include "shell/globals.h"
#include "tests/batchtest.h"
#include "tests/printtest.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

Entries entriesOf(const BATCHSTATE& b) {
    Entries e;
    for (int i = 1; i <= b.COUNT; ++i) e.emplace_back(b.BATCHLIST[i].NAME, b.BATCHLIST[i].NUMBER);
    return e;
}

TEST(BatchNumber, SpacesAndDigitsReadAsOneNumber) {
    const std::pair<const char*, int> cases[] = {
        {"7", 7},   {" 7", 7}, {"  7", 7}, {"007", 7}, {"999", 999}, {"10", 10}, {"0", 0},
        {"000", 0}, {"", 0},   {"   ", 0}, {"1 2", 0}, {"9 9", 0},
    };
    for (const auto& [typed, value] : cases) {
        SCOPED_TRACE(std::string("\"") + typed + "\"");
        EXPECT_EQ(BATCHNUMBEROF(typed), value);
    }
}

TEST(BatchPath, StartsAtTheCurrentDirectoryAsShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home/ann", "~"},
        {"/home/ann/labels", "~/labels"},
        {"/srv/labels", "/srv/labels"},
        {"/abcdefghij/klmnopqr", "/abcdefghij/klmnopqr"},    // 20 characters: fits
        {"/abcdefghij/klmnopqrs", "."},                       // 21: the current directory
        {"/home/ann/customers/2024/03", "~/customers/2024/03"},  // 27 characters, 19 shown
        {"/home/ann/customers/2024/march", "."},
    };
    for (const auto& [start, shown] : cases) {
        SCOPED_TRACE(start);
        BatchFolder f(start);
        EXPECT_EQ(STARTINGPATH(), shown);
    }
}

TEST(BatchPath, CompletedWithOneClosingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},           {"/LABELS", "/LABELS/"}, {"/LABELS/", "/LABELS/"},
        {"C:\\L\\", "C:\\L\\"}, {"C:", "C:/"},        {".", "./"},
        {"~", "~/"},
    };
    for (const auto& [typed, completed] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(COMPLETEDPATH(typed), completed);
    }
}

TEST(BatchFile, OnlyAnExistingFileWithoutWildcards) {
    BatchFolder f;
    f.label("labels/smith.lbl", {"A", "", "", ""});
    f.folder("labels/DIR.LBL");
    const std::pair<const char*, bool> cases[] = {
        {"/LABELS/SMITH.LBL", true}, {"/labels/Smith.lbl", true}, {"LABELS/SMITH.LBL", true},
        {"/LABELS/JONES.LBL", false}, {"/LABELS/SM*.LBL", false}, {"/LABELS/SMIT?.LBL", false},
        {"/LABELS/*.LBL", false},     {"/LABELS/DIR.LBL", false}, {"/NOPE/SMITH.LBL", false},
    };
    for (const auto& [name, accepted] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(BATCHFILEEXISTS(name), accepted);
    }
}

class BatchEntry : public ::testing::Test {
protected:
    void SetUp() override {
        RESETGLOBALS();
        f.label("LABELS/SMITH.LBL", {"Smith", "", "", ""});
        f.label("LABELS/JONES.LBL", {"Jones", "", "", ""});
        f.label("LABELS/ABCDEFGH.LBL", {"Long", "", "", ""});
        f.label("A.LBL", {"A", "", "", ""});
        f.folder("LABELS/DIR.LBL");
        b.LASTPATH = "/";
    }
    // Runs list entry on b with the keys; true when the dialog ended by itself.
    bool run(const std::string& keys) {
        con::ScriptBackend s;
        s.type(keys);
        return RunDialog(s, [&] { INPUTBATCHLIST(b); });
    }
    BatchFolder f;
    BATCHSTATE b;
};

TEST_F(BatchEntry, AnswersToEntries) {
    const std::string L = PathKeys("/labels");
    struct Case {
        const char* what;
        std::string keys;
        Entries entries;
        const char* lastpath;
    } cases[] = {
        {"nothing typed", "\r\r", {}, "/"},
        {"empty path is the root", PathKeys("") + "a\r2\r\r\r", {{"/A.LBL", 2}}, "/"},
        {"capitals and a closing separator", L + "smith\r3\r\r\r", {{"/LABELS/SMITH.LBL", 3}},
         "/LABELS/"},
        {"no second separator", PathKeys("/LABELS/") + "SMITH\r1\r\r\r",
         {{"/LABELS/SMITH.LBL", 1}}, "/LABELS/"},
        {"007, a leading space and 999", L + "SMITH\r007\r\rJONES\r 7\r\rSMITH\r999\r\r\r",
         {{"/LABELS/SMITH.LBL", 7}, {"/LABELS/JONES.LBL", 7}, {"/LABELS/SMITH.LBL", 999}},
         "/LABELS/"},
        {"counts that are refused", L + "SMITH\r0\r\rSMITH\r000\r\rSMITH\r1 2\r\rSMITH\r\r\r\r",
         {}, "/LABELS/"},
        {"refusals keep what came before",
         L + "SMITH\r4\r\rNOPE\r\rSM*\r\rSMIT?\r\rDIR\r\r\r", {{"/LABELS/SMITH.LBL", 4}},
         "/LABELS/"},
        {"a refused path is the next default", L + "NOPE\r\rJONES\r2\r\r\r",
         {{"/LABELS/JONES.LBL", 2}}, "/LABELS/"},
        {"eight characters of a name", L + "ABCDEFGHIJ\r5\r\r\r", {{"/LABELS/ABCDEFGH.LBL", 5}},
         "/LABELS/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        b = BATCHSTATE{};
        b.LASTPATH = "/";
        ASSERT_TRUE(run(c.keys));
        EXPECT_EQ(entriesOf(b), c.entries);
        EXPECT_EQ(b.LASTPATH, c.lastpath);
    }
}

TEST_F(BatchEntry, PathFieldHoldsTwentyCharacters) {
    f.label("LABELS/ABCDEFGHIJKL/SMITH.LBL", {"S", "", "", ""});
    f.label("LABELS/ABCDEFGHIJKL/JONES.LBL", {"J", "", "", ""});
    // Typed past the field, then offered back as a default one character longer than it.
    con::ScriptBackend s;
    s.type(PathKeys("/labels/abcdefghijklmnop") + "SMITH\r1\r").check([](const con::Screen& sc) {
        EXPECT_EQ(sc.text(8, 16, 35), "/LABELS/ABCDEFGHIJKL");
    });
    s.type("\rJONES\r2\r\r\r");
    ASSERT_TRUE(RunDialog(s, [&] { INPUTBATCHLIST(b); }));
    EXPECT_EQ(entriesOf(b), (Entries{{"/LABELS/ABCDEFGHIJKL/SMITH.LBL", 1},
                                     {"/LABELS/ABCDEFGHIJKL/JONES.LBL", 2}}));
}

}  // namespace
