/*
 * Drives labels::AskForLoad through a scripted console and checks the screens it draws, the label
 * it returns and the directory it leaves current. Keys and screen checks are queued on the script
 * before Run is called, because the dialog takes them in order while it runs. The files live in a
 * temporary directory that stands as the root. Tests that run the dialog several times put in a
 * new script for each round, while the current directory carries over.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "labels/labelfile.h"
#include "labels/loadlabel.h"
#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "tests/support/filefaults.h"
#include "tests/support/localescope.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

namespace key = con::key;

// The second address line is empty and the third is not, so a loader that closed up gaps would
// fail the check of third.
const labels::Label kSmith{"Ann Smith", "1 Elm Rd", "", "Leeds"};

class LoadDialog : public ::testing::Test {
protected:
    void SetUp() override { t.Write("labels/SMITH.LBL", labels::EncodeLabel(kSmith)); }
    std::optional<labels::CurrentLabel> Run() {
        con::Reset();
        con::BackendScope scope(s);
        return labels::AskForLoad(files);
    }
    // Index 2 is C:, and the other letters stay without a folder, which is what makes q: a drive
    // that cannot be entered.
    static dos::DriveFolders DriveC() {
        dos::DriveFolders drives;
        drives['C' - 'A'] = "/drivec";
        return drives;
    }
    // Members are built in this order, and files takes the path of t and the address of faults, so
    // both must stay declared before it.
    TempDir t;
    dos::OneShotFaults faults;
    dos::Files files{dos::Rooted{t.Path().string()}, DriveC(), &faults};
    con::ScriptBackend s;
};

TEST_F(LoadDialog, PicksAndLoadsALabel) {
    ASSERT_TRUE(files.ChangeDirectory("LABELS"));
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 3, 50), "Input the path where the .LBL files are located.");
        EXPECT_EQ(sc.At(3, 2).attr, con::MakeAttr(12, 0));
        EXPECT_EQ(sc.Text(3, 3, 31), "(Press [ENTER] for /labels): ");
        // The prompt has 29 characters from column 3, so it ends in column 31 and the input field
        // starts in 32. Text takes the row first, At the column first.
        EXPECT_EQ(sc.cursorX, 32);
        EXPECT_EQ(sc.At(1, 4).ch, 200);  // the frame ends on row 4
    });
    s.Key(key::Enter);                   // the current directory
    s.Check([](const con::Screen& sc) {  // the picker's title shows it completed
        EXPECT_NE(sc.Text(5).find(" Directory /labels/*.LBL "), std::string::npos);
    });
    s.Key(key::Enter);  // the first name
    const auto loaded = Run();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->label.name, kSmith.name);
    EXPECT_EQ(loaded->label.third, kSmith.third);
    EXPECT_EQ(loaded->fileName, "SMITH.LBL");
    EXPECT_EQ(files.CurrentPath(), "/labels");
}

TEST_F(LoadDialog, TypedDirectoryBecomesCurrentAndStays) {
    t.Write("labels/old.lbl/inner.lbl", labels::EncodeLabel(labels::Label{"inner", "", "", ""}));
    t.Write("labels/old.lbl/first.doc", "");
    // old.lbl is a directory, listed first: Enter lists all of it, then pick inner.lbl.
    s.Type("labels").Key(key::Enter).Key(key::Enter);
    s.Key(key::Right).Key(key::Right).Key(key::Enter);
    const auto loaded = Run();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->label.name, "inner");
    EXPECT_EQ(loaded->fileName, "inner.lbl");
    EXPECT_EQ(files.CurrentPath(), "/labels/old.lbl");
}

TEST_F(LoadDialog, NoSuchDirectoryTellsAndWaits) {
    // A name that does not exist, a path that names a file instead of a directory, and a drive
    // without a folder must end in the same message.
    for (const char* dir : {"nowhere", "labels/smith.lbl", "q:"}) {
        SCOPED_TRACE(dir);
        s = con::ScriptBackend{};
        s.Type(dir).Key(key::Enter);
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(4, 1, 43), "There were no .LBL files in that directory.");
            EXPECT_EQ(sc.At(1, 4).attr, con::MakeAttr(12, 0));
            EXPECT_EQ(sc.Text(5, 15, 40).find("Directory"), std::string::npos);  // no picker
        });
        s.Type(" ");
        EXPECT_FALSE(Run());
        EXPECT_TRUE(s.Finished());
        EXPECT_EQ(files.CurrentPath(), "/");
    }
}

TEST_F(LoadDialog, EscOrNoLabelFilesReturnSilently) {
    t.Write("empty/readme.txt", "");
    for (const char* dir : {"labels", "empty"}) {
        SCOPED_TRACE(dir);
        s = con::ScriptBackend{};
        s.Type(dir).Key(key::Enter).Key(key::Esc);
        EXPECT_FALSE(Run());
        EXPECT_TRUE(s.Finished());  // no key asked after the picker
        // The typed directory becomes current, so the next relative name must start from the root
        // again; otherwise empty would be looked for under labels.
        ASSERT_TRUE(files.ChangeDirectory("/"));
    }
}

TEST_F(LoadDialog, FilesThatCannotBeRead) {
    // An encoded label is 164 bytes: four fields of 41, a length byte and room for 40 characters.
    // 100 bytes stop inside the third field, which starts at offset 82.
    t.Write("bad/short.lbl", std::string(100, '\0'));
    std::string toolong = labels::EncodeLabel(kSmith);
    // Offset 41 is the length byte of the second field, and 41 is one more than the field can
    // hold.
    toolong[41] = 41;
    t.Write("bad/toolong.lbl", toolong);
    // This link points to itself and the next one to a name that is not there. Both must still be
    // listed, or the counts of Right keys below would be off.
    fs::create_symlink("loop.lbl", t / "bad/loop.lbl");
    fs::create_symlink("gone", t / "bad/dangling.lbl");
    t.Write("bad/unreadable.lbl", labels::EncodeLabel(kSmith));
    // Names in order: dangling, loop, short, toolong, unreadable.
    struct Case {
        const char* what;
        int rights;
        bool fault;
    } cases[] = {{"dangling link", 0, false},
                 {"looping link", 1, false},
                 {"short", 2, false},
                 {"length byte 41", 3, false},
                 {"cannot be opened", 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // unreadable.lbl holds a good label, so it is the injected EACCES that makes this load
        // fail.
        if (c.fault) faults.FailRead(EACCES);
        s = con::ScriptBackend{};
        s.Type("/bad").Key(key::Enter);
        for (int i = 0; i < c.rights; ++i) s.Key(key::Right);
        s.Key(key::Enter);
        s.Check([](const con::Screen& sc) {
            EXPECT_EQ(sc.Text(1, 1, 19), "Error reading label");
            EXPECT_EQ(sc.At(1, 1).attr, con::MakeAttr(13, 0));  // left by the input field
            EXPECT_EQ(sc.At(1, 3).ch, ' ');                     // on a cleared screen
        });
        s.Type(" ");
        EXPECT_FALSE(Run());
        EXPECT_TRUE(s.Finished());
    }
}

// Names on disk that a typed path would read as a separator or a drive load as they stand.
TEST_F(LoadDialog, ListedNamesLoadAsTheyStand) {
    const labels::Label other{"other", "", "", ""}, drive{"drive c", "", "", ""};
    t.Write("odd/a\\b.LBL", labels::EncodeLabel(kSmith));
    t.Write("odd/c:x.lbl", labels::EncodeLabel(other));
    // Read as a typed path, c:x.lbl would lead to this file in the folder of drive C. It holds
    // another label, so a wrong reading shows up as the name "drive c" and not just as a failed
    // load.
    t.Write("drivec/X.LBL", labels::EncodeLabel(drive));
    for (int rights : {0, 1}) {
        SCOPED_TRACE(rights);
        s = con::ScriptBackend{};
        s.Type("/odd").Key(key::Enter);
        if (rights) s.Key(key::Right);
        s.Check([](const con::Screen& sc) {  // the detail row shows the file's size
            EXPECT_NE(sc.Text(6).find(" 164  "), std::string::npos);
        });
        s.Key(key::Enter);
        const auto loaded = Run();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->fileName, rights ? "c:x.lbl" : "a\\b.LBL");
        EXPECT_EQ(loaded->label.name, rights ? "other" : "Ann Smith");
    }
}

// Names in the locale's charset show in the picker in CP437 and load; so does one written in
// CP437 bytes, as it was typed.
TEST_F(LoadDialog, NamesShowInCp437AndLoad) {
    LocaleScope locale("C.UTF-8");
    if (!locale.Ok()) GTEST_SKIP() << "no locale C.UTF-8";
    const labels::Label utf8{"from UTF-8", "", "", ""}, legacy{"from CP437", "", "", ""};
    // 0x81 is u with diaeresis in CP437 but no valid UTF-8 on its own, so this name has to pass
    // through unchanged, while the two bytes C3 9C of the next name become the single byte 0x9A.
    t.Write("names/J\x81RGEN.LBL", labels::EncodeLabel(legacy));
    t.Write("names/M\xC3\x9CLLER.LBL", labels::EncodeLabel(utf8));
    for (int rights : {0, 1}) {
        SCOPED_TRACE(rights);
        s = con::ScriptBackend{};
        s.Type("/names").Key(key::Enter);
        s.Check([](const con::Screen& sc) {
            std::string rows;
            for (int y = 5; y <= 9; ++y) rows += sc.Text(y) + "\n";
            EXPECT_NE(rows.find("J\x81RGEN.LBL"), std::string::npos) << rows;
            EXPECT_NE(rows.find("M\x9ALLER.LBL"), std::string::npos) << rows;
        });
        if (rights) s.Key(key::Right);
        s.Key(key::Enter);
        const auto loaded = Run();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->fileName, rights ? "M\x9ALLER.LBL" : "J\x81RGEN.LBL");
        EXPECT_EQ(loaded->label.name, rights ? "from UTF-8" : "from CP437");
    }
}

TEST_F(LoadDialog, LongerAndReadOnlyFilesLoad) {
    labels::Label second{"second", "", "", ""};
    // Two labels of 164 bytes in one file: the first is loaded and the rest is ignored.
    t.Write("labels/TWO.LBL", labels::EncodeLabel(kSmith) + labels::EncodeLabel(second));
    fs::permissions(t / "labels/TWO.LBL", fs::perms(0444));
    s.Type("labels").Key(key::Enter).Key(key::Right).Key(key::Enter);
    const auto loaded = Run();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fileName, "TWO.LBL");
    EXPECT_EQ(loaded->label.name, "Ann Smith");
}

}  // namespace
