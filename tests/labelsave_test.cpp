/*
 * Drives the save dialog with scripted keys over a temporary folder that stands in for the DOS
 * file tree, then compares the files on disk, the name kept in the current label and the screens
 * shown. A test queues its answers and screen checks first and then calls Run, which plays them in
 * that order. The typed path goes through dos::Files, which finds names in any case and can be
 * told to fail at a chosen step of a write. The tests cover plain saves, overwriting, refused
 * names, failing writes and names at the limits of length or charset.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labels/labelfile.h"
#include "labels/savelabel.h"
#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "tests/support/filefaults.h"
#include "tests/support/localescope.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

namespace key = con::key;

class SaveDialog : public ::testing::Test {
protected:
    void SetUp() override {
        current = {{"Ann Lee", "12 Main St", "", "Springfield"}, ""};
        // Writing a file in it creates the home folder that "~" stands for.
        t.Write("home/ann/x", "");
        // Built here because the root is known only once the temporary folder exists. The current
        // directory starts at "/", the top of that folder. The faults object is passed by address
        // and declared before files, so it is destroyed after it.
        files.emplace(dos::Rooted{t.Path().string(), "/", "/home/ann"}, FloppyA(), &faults);
    }
    static dos::DriveFolders FloppyA() {
        dos::DriveFolders drives;
        // Index 0 is drive A, so "a:" leads to the floppy folder below the root. The other drives
        // stay unset, which the "q:" case relies on.
        drives[0] = "/floppy";
        return drives;
    }
    // One pass: directory and name answers.
    con::ScriptBackend& Answer(std::string_view dir, std::string_view name) {
        // An empty string types nothing, so that question is answered with Enter alone. The Enter
        // for the opening question whether to save is not included and must be queued first.
        s.Type(dir).Key(key::Enter).Type(name).Key(key::Enter);
        return s;
    }
    void Run() {
        con::Reset();
        con::BackendScope scope(s);
        labels::AskForSave(current, *files);
    }
    // Follows the label as it is now, and gives the exact bytes expected in the file.
    std::string Written() const { return labels::EncodeLabel(current.label); }

    labels::CurrentLabel current;
    TempDir t;
    dos::OneShotFaults faults;
    std::optional<dos::Files> files;
    con::ScriptBackend s;
};

TEST_F(SaveDialog, NoSavesNothingAndChangesNothing) {
    current.fileName = "before";
    // Down moves from Yes to No, and Enter takes it.
    s.Key(key::Down).Key(key::Enter);
    Run();
    EXPECT_EQ(current.fileName, "before");
    EXPECT_EQ(fs::directory_iterator(t.Path())->path().filename(), "home");  // nothing new
}

TEST_F(SaveDialog, EmptyDirectorySavesInTheCurrentOne) {
    ASSERT_TRUE(files->ChangeDirectory("~"));
    s.Key(key::Enter);
    // The check runs when the dialog has used up the keys before it, here with the directory
    // question on screen. Text takes the row first and then the columns from and to, while At
    // takes the column first: Text(4, 3, 42) and At(3, 4) begin at the same cell.
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(3, 3, 45), "Input path where you want to save the label");
        EXPECT_EQ(sc.At(3, 3).attr, con::MakeAttr(12, 0));  // light red on the first pass
        EXPECT_EQ(sc.Text(4, 3, 42), "(Examples: C:\\LABEL, B:\\, D:\\LABEL\\SAVE)");
        EXPECT_EQ(sc.At(3, 4).attr, con::MakeAttr(11, 0));
        EXPECT_EQ(sc.Text(5, 3, 25), "(Press [ENTER] for ~): ");
        // The prompt's 23 characters fill columns 3 to 25.
        EXPECT_EQ(sc.cursorX, 26);  // the answer field follows at once
        EXPECT_EQ(sc.At(1, 2).ch, 201);
    });
    Answer("", "smith");
    Run();
    EXPECT_EQ(current.fileName, "SMITH.LBL");  // no directory part
    EXPECT_EQ(t.Read("home/ann/SMITH.LBL"), Written());
    // "Label successfully written." right after the name typed, in light cyan.
    const con::Screen& sc = con::GetScreen();
    EXPECT_EQ(sc.Text(6, 3, 34), "Input the name for this label:  ");
    EXPECT_EQ(sc.Text(6, 35, 66), "SMITHLabel successfully written.");
    // SMITH takes columns 35 to 39, so the message starts at column 40 of row 6.
    EXPECT_EQ(sc.At(40, 6).attr, con::MakeAttr(11, 0));
}

TEST_F(SaveDialog, DirectoryAnswers) {
    // The two files are there only to create the folders that the answers must find.
    t.Write("Labels/Keep.txt", "");
    t.Write("floppy/.keep", "");
    struct Case {
        const char* dir;
        const char* name;
        // The name keeps the directory as typed but in capitals. A slash is put in only where the
        // answer does not end in a separator: "a:" gives "A:/SMITH.LBL", while "/labels\" keeps
        // its backslash.
        const char* fileName;
        const char* file;  // where it lands, below the root
    } cases[] = {
        {"labels", "smith", "LABELS/SMITH.LBL", "Labels/SMITH.LBL"},
        {"/labels\\", "jones", "/LABELS\\JONES.LBL", "Labels/JONES.LBL"},
        {"a:", "smith", "A:/SMITH.LBL", "floppy/SMITH.LBL"},
        {"~/", "x y", "~/X Y.LBL", "home/ann/X Y.LBL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // The last case used up its script, so each one starts with a new one.
        s = con::ScriptBackend{};
        s.Key(key::Enter);
        Answer(c.dir, c.name);
        Run();
        EXPECT_EQ(current.fileName, c.fileName);
        // Read uses the folder's real spelling, which shows that "labels" found Labels and made no
        // second folder.
        EXPECT_EQ(t.Read(c.file), Written());
    }
}

TEST_F(SaveDialog, ExistingFileOverwriteOrRename) {
    // Longer than a label, so that any old bytes left behind after the overwrite would show.
    t.Write("smith.lbl", std::string(400, 'x'));
    // A mode that a new file would hardly get by default, so finding it again shows that the old
    // file's permissions were carried over.
    fs::permissions(t / "smith.lbl", fs::perms(0604));
    s.Key(key::Enter);
    Answer("", "smith");
    s.Check([](const con::Screen& sc) {
        bool found = false;
        for (int y = 13; y < 20; ++y)
            found |= sc.Text(y).find("The file, SMITH.LBL, already exists.") != std::string::npos;
        EXPECT_TRUE(found);
    });
    // The second item leads back to the directory question, with nothing written yet.
    s.Key(key::Down).Key(key::Enter);  // Rename it
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.At(3, 3).attr, con::MakeAttr(13, 0));  // later passes: light magenta
        // The name typed on the first pass has been cleared from its field.
        EXPECT_EQ(sc.Text(6, 35, 42), std::string(8, ' '));
    });
    Answer("", "smith");
    s.Key(key::Enter);  // Overwrite it
    Run();
    EXPECT_EQ(t.Read("smith.lbl"), Written());  // exactly 164 bytes, under the name found
    EXPECT_EQ(fs::status(t / "smith.lbl").permissions(), fs::perms(0604));
    // SMITH.LBL was typed, but the file keeps its small letters and gets no twin in capitals.
    EXPECT_FALSE(fs::exists(t / "SMITH.LBL"));
}

// All obstacles are laid out once, and every one is looked at again after each case, so a case
// that harms another's file is caught too.
TEST_F(SaveDialog, FailuresAskForAnotherName) {
    fs::create_directory(t / "dir.lbl");
    t.Write("full.lbl", "old label");
    t.Write("locked.lbl", "read-only label");
    // Replacing a file by rename needs write permission on the folder only, so the refusal has to
    // come from looking at the file itself.
    fs::permissions(t / "locked.lbl", fs::perms(0444));
    // Opening a pipe for writing can block until a reader comes, so a save that tried it could
    // hang the test.
    ASSERT_EQ(mkfifo((t / "pipe.lbl").c_str(), 0644), 0);
    fs::create_symlink("pipe.lbl", t / "topipe.lbl");
    t.Write(".LBL", "hidden");  // an older save under an empty name
    t.Write("Labels/Smith.lbl", "linked");
    fs::create_symlink("Labels/Smith.lbl", t / "smith.lbl");
    fs::create_symlink("nowhere", t / "gone.lbl");
    t.Write("case.lbl", "small");
    t.Write("floppy/.keep", "");
    // CASE.LBL matches both this file and case.lbl, and the save must not pick one of them.
    t.Write("Case.Lbl", "capital");
    struct Case {
        const char* what;
        const char* dir;
        const char* name;
        // Whether the overwrite question appears. An Enter queued without that question would
        // answer the error question with Yes and start another pass.
        bool exists;
        std::optional<dos::WriteStep> fault;
    } cases[] = {
        {"missing directory", "nowhere", "smith", false, {}},
        {"unset drive", "q:", "smith", false, {}},
        {"a directory of that name", "", "dir", true, {}},
        {"wildcards", "", "*", true, {}},
        {"a read-only file", "", "locked", true, {}},
        {"a named pipe", "", "pipe", true, {}},
        {"a link to a named pipe", "", "topipe", true, {}},
        {"an empty name", "", "", false, {}},  // no question about the hidden .LBL
        {"a link to a label file", "", "smith", true, {}},
        {"a link to nowhere", "", "gone", true, {}},
        {"two names in different case", "", "case", true, {}},
        {"a name that leads up", "labels", "../evil", false, {}},
        {"a name that holds a folder", "", "labels\\x", false, {}},
        {"a name that holds a drive", "", "a:x", false, {}},
        {"disk full", "", "full", true, dos::WriteStep::Write},
        {"flush fails", "", "full", true, dos::WriteStep::Flush},
        {"cannot create", "", "new", false, dos::WriteStep::Create},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The step fails as if the disk were full. Cases without a fault must be refused because
        // of the name or of what stands there.
        if (c.fault) faults.FailWrite(*c.fault, ENOSPC);
        s = con::ScriptBackend{};
        s.Key(key::Enter);
        Answer(c.dir, c.name);
        if (c.exists) s.Key(key::Enter);  // Overwrite it
        s.Check([](const con::Screen& sc) {
            EXPECT_NE(sc.Text(13).find("An error occured in saving this label."),
                      std::string::npos);
            EXPECT_NE(sc.Text(14).find("Would you like to type another filename?"),
                      std::string::npos);
        });
        s.Key(key::Down).Key(key::Enter);  // No
        Run();
        // A check that is never reached cannot fail, so this also proves that the error question
        // was shown.
        EXPECT_TRUE(s.Finished());
        EXPECT_EQ(t.Read("full.lbl"), "old label");
        EXPECT_EQ(t.Read("locked.lbl"), "read-only label");
        EXPECT_TRUE(fs::is_directory(t / "dir.lbl"));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(t / "pipe.lbl")));
        EXPECT_TRUE(fs::is_symlink(t / "topipe.lbl"));
        EXPECT_EQ(t.Read(".LBL"), "hidden");
        EXPECT_FALSE(fs::exists(t / "new.lbl") || fs::exists(t / "NEW.LBL"));
        EXPECT_EQ(t.Read("Labels/Smith.lbl"), "linked");
        EXPECT_TRUE(fs::is_symlink(t / "smith.lbl") && fs::is_symlink(t / "gone.lbl"));
        // "nowhere" is both the missing directory of the first case and the target of gone.lbl.
        // Neither may be created.
        EXPECT_FALSE(fs::exists(fs::symlink_status(t / "nowhere")));
        EXPECT_EQ(t.Read("case.lbl") + t.Read("Case.Lbl"), "smallcapital");
        // These are the places the last three kinds of name would reach if their "..", folder or
        // drive were followed.
        EXPECT_FALSE(fs::exists(t / "EVIL.LBL") || fs::exists(t / "Labels/X.LBL") ||
                     fs::exists(t / "floppy/X.LBL"));
    }
    EXPECT_EQ(current.fileName, "NEW.LBL");  // the name that failed

    // Yes goes round again, and the second name works.
    faults.FailWrite(dos::WriteStep::Rename, ENOSPC);
    s = con::ScriptBackend{};
    s.Key(key::Enter);
    Answer("", "full").Key(key::Enter).Key(key::Enter);  // Overwrite, then Yes
    s.Check([](const con::Screen& sc) { EXPECT_EQ(sc.At(3, 3).attr, con::MakeAttr(13, 0)); });
    // No file has this name, so no overwrite question comes between.
    Answer("", "other");
    Run();
    EXPECT_EQ(t.Read("full.lbl"), "old label");
    EXPECT_EQ(t.Read("OTHER.LBL"), Written());
    // No temporary file was left anywhere.
    for (const auto& e : fs::directory_iterator(t.Path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

// A typed PC letter (0x81, u-umlaut) is made in the locale's charset; a locale that lacks it
// refuses the name with the question of every other name fault, and makes nothing.
TEST_F(SaveDialog, ANameIsMadeInTheLocaleCharsetOrRefused) {
    struct Case {
        const char* locale;
        const char* made;  // nullptr: refused
    } cases[] = {{"C.UTF-8", "M\xC3\xBCLLER.LBL"}, {"C", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleScope locale(c.locale);
        if (!locale.Ok()) GTEST_SKIP() << "no locale " << c.locale;
        s = con::ScriptBackend{};
        s.Key(key::Enter);
        Answer("", "m\x81ller");
        // Copied while the question is up, for the checks after Run.
        std::string row13;
        if (!c.made) {
            s.Check([&](const con::Screen& sc) { row13 = sc.Text(13); });
            s.Key(key::Down).Key(key::Enter);  // No
        }
        Run();
        EXPECT_TRUE(s.Finished());
        // The name keeps the PC byte in either locale. Only the ASCII letters became capitals,
        // 0x81 did not.
        EXPECT_EQ(current.fileName, "M\x81LLER.LBL");
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(t.Path()))
            if (e.path().filename() != "home") made.push_back(e.path().filename().string());
        if (c.made) {
            EXPECT_EQ(made, std::vector<std::string>{c.made});
            EXPECT_EQ(t.Read(c.made), Written());
            EXPECT_NE(con::GetScreen().Text(6).find("Label successfully written."),
                      std::string::npos);
        } else {
            EXPECT_EQ(made, std::vector<std::string>{});
            EXPECT_NE(row13.find("An error occured in saving this label."), std::string::npos);
        }
        // Otherwise the file made under the first locale would be listed again under the second,
        // where none is expected.
        for (const std::string& name : made) fs::remove(t / name);
    }
}

// A name near the host's limit is saved too: the temporary file beside it has a short name.
TEST_F(SaveDialog, NameNearTheHostLimit) {
    fs::create_directory(t / "Labels");
    ASSERT_TRUE(files->ChangeDirectory("LABELS"));
    // The name has 246 + 4 = 250 characters. With the usual limit of 255 bytes, a temporary name
    // formed by adding more than five characters to it would be refused.
    ASSERT_TRUE(labels::WriteLabelFile(*files, std::string(246, 'M') + ".LBL", current.label));
    EXPECT_EQ(t.Read("Labels/" + std::string(246, 'M') + ".LBL"), Written());
}

TEST_F(SaveDialog, LongCurrentDirectoryIsCutToFitTheRow) {
    const std::string deep = "/srv/shared/labels/customers/archive";
    fs::create_directories(t.Path().string() + deep);
    ASSERT_TRUE(files->ChangeDirectory(deep));
    s.Key(key::Enter);
    s.Check([](const con::Screen& sc) {
        // The 36 characters of the path are cut to 21, starting at a folder boundary. The prompt
        // then ends at column 45, which leaves room for the 30 places of the answer.
        EXPECT_EQ(sc.Text(5, 3, 45), "(Press [ENTER] for .../customers/archive): ");
        EXPECT_LE(sc.cursorX + 30, 80);  // the whole field and the place after it fit
    });
    // Of these 32 characters the field takes 30 and drops B and C. The last two keys answer No to
    // the error question.
    Answer(std::string(30, 'A') + "BC", "n").Key(key::Down).Key(key::Enter);  // no such folder
    Run();
    EXPECT_EQ(current.fileName, std::string(30, 'A') + "/N.LBL");  // the answer holds 30 characters
}

}  // namespace
