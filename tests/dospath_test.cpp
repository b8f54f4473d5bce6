/*
 * Checks a file layer that takes DOS-style names and finds them in a directory tree it treats as
 * its root. A typed name may use drives, backslashes, "~" and either case, while a dos::Entry is
 * one listed name taken literally; both lead to a host path inside the root or to none. The layer
 * keeps its own current directory, so relative names depend on earlier ChangeDirectory calls.
 * Callers see names in CP437, while new ones are made in the locale's charset. Injected faults and
 * a full tmpfs show what failed calls leave behind.
 */
#include "platform/files/dospath.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/errortext.h"
#include "tests/support/filefaults.h"
#include "tests/support/latin1locale.h"
#include "tests/support/localescope.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// A small tree: two folders that differ only in case, a home, a drive folder, links.
class DosPath : public ::testing::Test {
protected:
    void SetUp() override {
        // Both spellings must exist side by side, so the tree needs a case-sensitive file system;
        // "Labels" sorts before "labels", which decides what a typed "LABELS" finds.
        t.Write("Labels/Smith.lbl", "s");
        t.Write("labels/x", "x");
        t.Write("home/ann/notes/a.lbl", "a");
        t.Write("floppy/DISK.LBL", "d");
        t.Write("data/My Label \x81.lbl", "u");
        // An absolute target is followed from the host's root, not the layer's, so this link
        // leaves the tree.
        fs::create_symlink("/etc", t / "out");
        fs::create_symlink("nowhere", t / "dangling.lbl");
        fs::create_symlink("loop.lbl", t / "loop.lbl");
        fs::create_directory_symlink("Labels", t / "linkdir");
        dos::DriveFolders drives;
        // Index 0 is drive A and 1 is B. This path starts at the layer's root; as the start
        // directory is "/", both drives lead to the same folder.
        drives[0] = "/floppy";
        drives[1] = "floppy";  // from the start directory
        // The layer is built only after the tree exists, which is why it is held in an optional.
        // It gets a pointer to the faults, so a test can arm one later.
        files.emplace(dos::Rooted{t.Path().string(), "/", "/home/ann"}, drives, &faults);
    }
    std::string Host(const std::string& layer) const {
        // The temporary directory may itself lie behind a link, and the layer returns resolved
        // paths, so the expected path is made canonical too. The root is handled apart to avoid a
        // closing slash.
        return layer == "/" ? fs::canonical(t.Path()).string()
                            : fs::canonical(t.Path()).string() + layer;
    }
    TempDir t;
    // Declared before the layer that points to it, and so destroyed after it.
    dos::OneShotFaults faults;
    std::optional<dos::Files> files;
};

TEST_F(DosPath, TypedNamesResolveInsideTheRoot) {
    using namespace std::literals;
    struct Case {
        // A string_view keeps its length, so the case with a NUL reaches the layer whole instead
        // of ending at "..".
        std::string_view typed;
        const char* layer;  // nullptr: names nothing
    } cases[] = {
        {"LABELS\\SMITH.LBL", "/Labels/Smith.lbl"},  // case-blind, first in name order
        {"labels/x", "/labels/x"},                   // the exact name wins
        {"/LABELS/../LABELS/./SMITH.LBL", "/Labels/Smith.lbl"},
        {"NEW.LBL", "/NEW.LBL"},  // a new name stays as formed
        {"LABELS\\NEW\\DEEPER.LBL", "/Labels/NEW/DEEPER.LBL"},
        {"~", "/home/ann"},
        {"~/NOTES/A.LBL", "/home/ann/notes/a.lbl"},
        {"a:\\disk.lbl", "/floppy/DISK.LBL"},
        {"A:", "/floppy"},
        {"b:disk.lbl", "/floppy/DISK.LBL"},
        {"Q:\\X.LBL", nullptr},   // unset drive
        {"..\\..\\..", "/"},      // never above the root
        {"OUT/PASSWD", nullptr},  // a link leading out of the root
        {"LINKDIR/SMITH.LBL", "/linkdir/Smith.lbl"},
        {"DATA/MY LABEL \x81.LBL", "/data/My Label \x81.lbl"},
        {"", "/"},
        {"..\0/etc"sv, nullptr},  // never a NUL in a host path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        auto h = files->HostPath(c.typed);
        // No path is an ordinary answer here, for an unset drive, a link out of the root or a NUL.
        // A name that does not exist yet still gets a path, since a new file needs one.
        if (!c.layer) {
            EXPECT_FALSE(h);
        } else {
            ASSERT_TRUE(h);
            EXPECT_EQ(*h, Host(c.layer == std::string("/") ? "/" : c.layer));
        }
    }
}

// Listed names that the typed grammar would read otherwise: a backslash, a drive, a "~".
TEST_F(DosPath, ListedEntriesAreTakenAsTheyStand) {
    t.Write("odd/back\\slash.lbl", "b");
    t.Write("odd/a:disk.lbl", "c");
    t.Write("odd/~", "h");
    t.Write("odd/sub\\dir/x", "x");
    fs::create_symlink("/etc", t / "odd/out.lbl");
    // An entry is looked up in the current directory, so the test moves there first.
    ASSERT_TRUE(files->ChangeDirectory("ODD"));
    struct Case {
        const char* entry;
        const char* layer;  // nullptr: names nothing
    } cases[] = {
        {"back\\slash.lbl", "/odd/back\\slash.lbl"},
        {"a:disk.lbl", "/odd/a:disk.lbl"},
        {"~", "/odd/~"},
        {"..", "/"},
        {".", "/odd"},
        {"out.lbl", nullptr},  // a link leading out of the root
        {"sub/x", nullptr},    // an entry is one name
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The dos::Entry type alone selects the literal reading; the same text passed as a plain
        // string would be parsed as typed.
        auto h = files->HostPath(dos::Entry{c.entry});
        if (!c.layer) {
            EXPECT_FALSE(h);
        } else {
            ASSERT_TRUE(h);
            EXPECT_EQ(*h, Host(c.layer));
        }
    }
    // The typed form of the same names leads elsewhere.
    EXPECT_EQ(*files->HostPath("a:disk.lbl"), Host("/floppy/DISK.LBL"));
    ASSERT_TRUE(files->Examine(dos::Entry{"back\\slash.lbl"}));
    EXPECT_EQ(files->Examine(dos::Entry{"back\\slash.lbl"}).Value().size, 1u);
    // Typed, this name would mean "dir" inside "sub"; as an entry it is a single folder with a
    // backslash in its name.
    ASSERT_TRUE(files->ListDirectory(dos::Entry{"sub\\dir"}, "*.*"));
    EXPECT_TRUE(files->ChangeDirectory(dos::Entry{"sub\\dir"}));
    EXPECT_EQ(files->CurrentPath(), "/odd/sub\\dir");
    // One step up removes the whole of "sub\dir", because the backslash is no separator in the
    // kept path.
    EXPECT_TRUE(files->ChangeDirectory(dos::Entry{".."}));
    EXPECT_EQ(files->CurrentPath(), "/odd");
}

TEST(DosPathHome, WithoutAHomeTildeNamesNothing) {
    TempDir t;
    // Only the root is given: the layer then starts at "/" and has neither a home nor drives.
    dos::Files files(dos::Rooted{t.Path().string()});
    EXPECT_FALSE(files.HostPath("~"));
    EXPECT_FALSE(files.HostPath("~/X.LBL"));
    EXPECT_FALSE(files.ChangeDirectory("~"));
    EXPECT_EQ(*files.HostPath("~X"), fs::canonical(t.Path()).string() + "/~X");  // a plain name
}

TEST_F(DosPath, CurrentDirectoryIsTheLayersOwn) {
    // Kept to show at the end that the layer never calls chdir, which would move the whole
    // process.
    const fs::path before = fs::current_path();
    EXPECT_EQ(files->CurrentPath(), "/");
    EXPECT_TRUE(files->ChangeDirectory("LABELS"));
    EXPECT_EQ(files->CurrentPath(), "/Labels");
    EXPECT_EQ(files->CurrentDirectory(), Host("/Labels"));
    EXPECT_EQ(*files->HostPath("SMITH.LBL"), Host("/Labels/Smith.lbl"));
    EXPECT_FALSE(files->ChangeDirectory("MISSING"));
    // The name resolves against /Labels, where the file exists, so it is refused for its kind and
    // not because it is missing.
    EXPECT_FALSE(files->ChangeDirectory("SMITH.LBL"));  // a file
    EXPECT_FALSE(files->ChangeDirectory("/OUT"));       // outside the root
    // None of the three refused changes has moved the layer.
    EXPECT_EQ(files->CurrentPath(), "/Labels");
    EXPECT_TRUE(files->ChangeDirectory("~\\NOTES"));
    EXPECT_EQ(files->CurrentPath(), "/home/ann/notes");
    EXPECT_EQ(fs::current_path(), before);  // the process never moves
    EXPECT_EQ(files->StartDirectory(), Host("/"));
}

TEST_F(DosPath, EachLayerKeepsItsOwnCurrentDirectory) {
    ASSERT_TRUE(files->ChangeDirectory("LABELS"));
    // A second layer is opened while the first stands in /Labels; a current directory shared
    // between them would show in either one's CurrentPath.
    TempDir other;
    dos::Files inner(dos::Rooted{other.Path().string()});
    EXPECT_EQ(inner.CurrentPath(), "/");
    EXPECT_EQ(*inner.HostPath("X"), fs::canonical(other.Path()).string() + "/X");
    EXPECT_FALSE(inner.HostPath("A:X"));  // no drives given
    EXPECT_EQ(files->CurrentPath(), "/Labels");
}

TEST(DosPathHost, StartsInTheWorkingDirectory) {
    // Without a root the layer works on the host's own tree and starts where the process stands.
    dos::Files host;
    EXPECT_EQ(host.StartDirectory(), fs::current_path().string());
    EXPECT_EQ(host.CurrentPath(), fs::current_path().string());
    EXPECT_EQ(dos::WorkingDirectory(), fs::current_path().string());
}

TEST(DosPathShown, HomeAsTildeAndLongPathsCut) {
    TempDir t;
    t.Write("home/ann/x", "");
    dos::Files files(dos::Rooted{t.Path().string(), "/", "/home/ann"});
    struct Case {
        const char* path;
        std::size_t max;
        const char* shown;
    } cases[] = {
        {"/home/ann", 25, "~"},
        {"/home/ann/labels", 25, "~/labels"},
        {"/home/anne", 25, "/home/anne"},  // not the home directory
        {"/", 25, "/"},
        {"/srv/shared/labels/customers/2024", 25, ".../labels/customers/2024"},
        {"/a/averyveryverylongsinglefoldername", 20, "...gsinglefoldername"},
        {"/srv/shared/labels", 18, "/srv/shared/labels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A path that is too long is cut from the left, at a slash if possible: the 33 characters
        // of the customers path become "..." and the last three parts, exactly 25. When the last
        // part alone is too long, its end is kept: 3 dots and 17 characters make 20.
        std::string s = files.ShownPath(c.path, c.max);
        EXPECT_EQ(s, c.shown);
        EXPECT_LE(s.size(), c.max);
    }
}

TEST(DosPathShown, ClosingSeparatorAndMasks) {
    // An empty prefix stays empty, since adding a slash would turn "here" into the root.
    EXPECT_EQ(dos::WithClosingSeparator(""), "");
    EXPECT_EQ(dos::WithClosingSeparator("/TMP"), "/TMP/");
    EXPECT_EQ(dos::WithClosingSeparator("C:\\LABEL\\"), "C:\\LABEL\\");
    EXPECT_EQ(dos::WithClosingSeparator("B:"), "B:/");
    EXPECT_EQ(dos::WithClosingSeparator("/"), "/");

    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.LBL", "smith.lbl", true},
        {"*.LBL", "SMITH.LBL", true},
        {"*.LBL", "smith.lblx", false},
        {"*.LBL", ".LBL", true},
        {"*.LBL", "a.b.lbl", true},
        {"*.*", "README", true},
        {"*.*", "..", true},
        {"S?ITH.*", "smith.doc", true},
        {"S?ITH.*", "sith.doc", false},
        {"SMITH.LBL", "Smith.Lbl", true},
        {"*", "", true},
        {"*.LBL", "x.lb", false},
        {"A*B*C", "aXXbYYc", true},
        {"A*B*C", "aXXbYY", false},
    };
    // "*" may stand for nothing, while "?" needs exactly one character, so "S?ITH.*" does not
    // match "sith.doc". "*.*" takes names without a dot as well, as DOS users expect.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.name);
        EXPECT_EQ(dos::MatchMask(c.mask, c.name), c.match);
    }
}

TEST_F(DosPath, ExistFindsEveryKindOfEntry) {
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"LABELS\\SMITH.LBL", true}, {"LABELS", true},        {"DANGLING.LBL", true},
        {"LOOP.LBL", true},          {"LABELS\\*.LBL", true}, {"LABELS\\S?ITH.*", true},
        {"LABELS\\*.DOC", false},    {"MISSING.LBL", false},  {"", false},
        {"Q:\\X.LBL", false},        {"A:DISK.LBL", true},    {"OUT/PASSWD", false},
    };
    // A link counts as found even if its target is missing or it points to itself, because the
    // entry is there. An empty name is not found, although HostPath resolves it to the current
    // directory.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files->Exists(c.name), c.found);
    }
}

TEST_F(DosPath, ListingIsSortedMaskedAndWithoutDot) {
    t.Write("sub/b.LBL", "");
    t.Write("sub/A.lbl", "");
    t.Write("sub/c.txt", "");
    fs::create_directory(t / "sub/Dir.lbl");
    auto list = files->ListDirectory("SUB", "*.LBL");
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (const auto& e : list.Value()) names.push_back(e.name + (e.isDir ? "/" : ""));
    // The order ignores case: by byte value "Dir.lbl" would come before "b.LBL". Folders have to
    // match the mask too.
    EXPECT_EQ(names, (std::vector<std::string>{"A.lbl", "b.LBL", "Dir.lbl/"}));

    auto all = files->ListDirectory("SUB", "*.*");
    ASSERT_TRUE(all);
    // The parent comes first and is subject to the mask like any other entry, so the "*.LBL" list
    // above lacks it.
    EXPECT_EQ(all.Value().front().name, "..");
    EXPECT_TRUE(all.Value().front().isDir);
    auto top = files->ListDirectory("", "*.*");
    ASSERT_TRUE(top);
    for (const auto& e : top.Value()) {
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");  // nothing above the root
        // A link to a folder is listed as a folder, so that it can be entered; links that lead
        // nowhere stay in the list as plain entries.
        if (e.name == "linkdir") {
            EXPECT_TRUE(e.isDir);
        }
        if (e.name == "dangling.lbl" || e.name == "loop.lbl") {
            EXPECT_FALSE(e.isDir);
        }
    }
    auto missing = files->ListDirectory("MISSING", "*.*");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error().code, ENOENT);
    auto file = files->ListDirectory("LABELS/SMITH.LBL", "*.*");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.Error().code, ENOTDIR);
}

// Host names in the locale's charset, the screen's in CP437: a typed "MÜLLER" (CP437 0x9A) is
// made in the locale's form, listed back in CP437 and read again by its listed and its typed
// name; a name written in CP437 bytes stays listed and readable; a locale without the
// character refuses the new name.
TEST(DosPathNames, TypedNamesAreMadeInTheLocaleCharsetAndListedBack) {
    struct Case {
        const char* locale;
        const char* host;  // the made name on disk; nullptr: refused
    } cases[] = {
        {"C.UTF-8", "M\xC3\x9CLLER.LBL"},
        {kLatin1Locale, "M\xDCLLER.LBL"},
        {"C", nullptr},
    };
    // These are the bytes a caller types; what the first name becomes on disk depends on the
    // locale, while the second is put there as it stands.
    const std::string typed = "M\x9ALLER.LBL", legacy = "J\x81RGEN.LBL";  // CP437 on both
    TempDir latin1;
    // The Latin-1 locale is built into a directory of its own, so the test does not depend on
    // which locales the system has installed.
    const bool haveLatin1 = HaveLocaledef() && BuildLatin1Locale(latin1.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const bool isLatin1 = std::string(c.locale) == kLatin1Locale;
        if (isLatin1 && !haveLatin1) GTEST_SKIP() << "no localedef to build " << c.locale;
        // LOCPATH tells the C library where to find the built locale. It is needed only while
        // LocaleScope sets that locale, and is removed at once so that other cases look in the
        // usual place.
        if (isLatin1) setenv("LOCPATH", latin1.Path().c_str(), 1);
        LocaleScope locale(c.locale);
        unsetenv("LOCPATH");
        if (!locale.Ok()) GTEST_SKIP() << "no locale " << c.locale;

        TempDir t;
        t.Write(legacy, "old");
        dos::Files files(dos::Rooted{t.Path().string()});
        const auto made = files.ReplaceFile(typed, "new");
        std::vector<std::string> onDisk, listed;
        for (const auto& e : fs::directory_iterator(t.Path()))
            onDisk.push_back(e.path().filename().string());
        // A directory iterator returns names in no fixed order, so they are sorted before the
        // comparison.
        std::sort(onDisk.begin(), onDisk.end());
        auto list = files.ListDirectory("", "*.LBL");
        ASSERT_TRUE(list);
        for (const auto& e : list.Value()) listed.push_back(e.name);
        if (!c.host) {
            ASSERT_FALSE(made);
            // EILSEQ says that the name has no form in this charset. The refusal comes before
            // anything is made, so only the old file is on disk.
            EXPECT_EQ(made.Error().code, EILSEQ);
            EXPECT_EQ(onDisk, std::vector<std::string>{legacy});
            EXPECT_EQ(listed, std::vector<std::string>{legacy});
        } else {
            ASSERT_TRUE(made) << made.Error().what;
            EXPECT_EQ(onDisk, (std::vector<std::string>{legacy, c.host}));
            EXPECT_EQ(listed, (std::vector<std::string>{legacy, typed}));
            EXPECT_EQ(files.ReadFile(typed, 10).Value(), "new");
            EXPECT_EQ(files.ReadFile("m\x9Aller.lbl", 10).Value(), "new");  // case-blind
            EXPECT_EQ(*files.HostPath(dos::Entry{typed}), *files.HostPath(typed));
            // "?" stands for one CP437 character, even where UTF-8 spends two bytes on it.
            EXPECT_TRUE(files.Exists("M?LLER.*"));
        }
        // The name in CP437 bytes: listed as it was typed, reached both ways, replaced in place.
        EXPECT_EQ(files.ReadFile(legacy, 10).Value(), "old");
        EXPECT_EQ(files.ReadHostFile(*files.HostPath(dos::Entry{legacy}), 10).Value(), "old");
        ASSERT_TRUE(files.ReplaceFile(legacy, "older"));
        // The old name is reused byte for byte: a second file in the locale's spelling would leave
        // "old" here.
        EXPECT_EQ(t.Read(legacy), "older");
    }
}

TEST(DosPathNames, FoldersShowInCp437AndAreTypedBack) {
    LocaleScope locale("C.UTF-8");
    if (!locale.Ok()) GTEST_SKIP() << "no locale C.UTF-8";
    TempDir t;
    t.Write("home/M\xC3\xBCller/a.lbl", "a");
    t.Write("M\xE2\x82\xAC/b.lbl", "b");  // the euro sign, which CP437 lacks
    // The home is given as a host name, in UTF-8, while CurrentPath and ShownPath speak CP437; the
    // "~" below shows that the two forms are matched.
    dos::Files files(dos::Rooted{t.Path().string(), "/", "/home/M\xC3\xBCller"});
    ASSERT_TRUE(files.ChangeDirectory("~"));
    EXPECT_EQ(files.CurrentPath(), "/home/M\x81ller");
    EXPECT_EQ(files.ShownPath(files.CurrentPath(), 40), "~");
    ASSERT_TRUE(files.ChangeDirectory("/"));
    // 40 characters are enough to show the path uncut; one shortened with "..." could not be typed
    // back.
    ASSERT_TRUE(files.ChangeDirectory(files.ShownPath("/home/M\x81ller", 40)));
    EXPECT_EQ(files.ReadFile("A.LBL", 10).Value(), "a");
    // A name with no CP437 form shows as its bytes, and its listed name leads back to it.
    ASSERT_TRUE(files.ChangeDirectory("/"));
    ASSERT_TRUE(files.ChangeDirectory(dos::Entry{"M\xE2\x82\xAC"}));
    EXPECT_EQ(files.CurrentPath(), "/M\xE2\x82\xAC");
    ASSERT_TRUE(files.ChangeDirectory("/"));
    ASSERT_TRUE(files.ChangeDirectory(files.ShownPath("/M\xE2\x82\xAC", 40)));
    EXPECT_EQ(files.ReadFile("B.LBL", 10).Value(), "b");
}

TEST_F(DosPath, ReadingRefusesWhatIsNoRegularFile) {
    // Opening a FIFO for reading normally waits for a writer, so the layer has to find out what it
    // is without blocking.
    ASSERT_EQ(mkfifo((t / "fifo.lbl").c_str(), 0644), 0);
    auto ok = files->ReadFile("LABELS\\SMITH.LBL", 164);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.Value(), "s");
    const struct {
        const char* name;
        int code;
    } refused[] = {{"FIFO.LBL", EINVAL},
                   {"LABELS", EISDIR},
                   {"LOOP.LBL", ELOOP},
                   {"DANGLING.LBL", ENOENT},
                   {"MISSING.LBL", ENOENT}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto read = files->ReadFile(c.name, 164);  // returns at once, even for the FIFO
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error().code, c.code);
        EXPECT_EQ(read.Error().what, platform::ErrorText(c.code));
    }
    // Makes the next read fail although the file is fine, which permissions could not do for a
    // test run as root.
    faults.FailRead(EACCES);
    auto failed = files->ReadFile("LABELS\\SMITH.LBL", 164);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error().code, EACCES);
    EXPECT_TRUE(files->ReadFile("LABELS\\SMITH.LBL", 164));  // one-shot
}

// Only the named file and nothing else in its folder.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DosPath, ReplaceKeepsModeBitsAndTheLinkedFile) {
    // A replacement puts a new file in the old one's place, so the mode has to be carried over;
    // 0640 differs from what a new file usually gets.
    fs::permissions(t / "Labels/Smith.lbl", fs::perms(0640));
    ASSERT_TRUE(files->ReplaceFile("LABELS\\SMITH.LBL", "new"));
    EXPECT_EQ(t.Read("Labels/Smith.lbl"), "new");
    EXPECT_EQ(fs::status(t / "Labels/Smith.lbl").permissions(), fs::perms(0640));
    EXPECT_EQ(entriesOf(t / "Labels"), std::vector<std::string>{"Smith.lbl"});

    // The path goes through a linked folder: the file behind the link changes, and the link itself
    // stays a link.
    ASSERT_TRUE(files->ReplaceFile("LINKDIR\\SMITH.LBL", "via link"));
    EXPECT_EQ(t.Read("Labels/Smith.lbl"), "via link");
    EXPECT_TRUE(fs::is_symlink(t / "linkdir"));

    // A directory.
    EXPECT_EQ(files->ReplaceFile("LABELS", "x").Error().code, EISDIR);
    // Renaming over a file needs write permission on its folder, not on the file, so read-only
    // protection holds only because the layer checks it.
    fs::permissions(t / "Labels/Smith.lbl", fs::perms(0444));  // read-only: kept as it is
    EXPECT_EQ(files->ReplaceFile("LABELS\\SMITH.LBL", "x").Error().code, EACCES);
    EXPECT_EQ(t.Read("Labels/Smith.lbl"), "via link");
    EXPECT_EQ(entriesOf(t / "Labels"), std::vector<std::string>{"Smith.lbl"});
    EXPECT_FALSE(files->ReplaceFile("*.LBL", "x"));  // wildcards name no single file
    EXPECT_FALSE(files->ReplaceFile("MISSING\\X.LBL", "x"));
    EXPECT_FALSE(files->ReplaceFile("Q:\\X.LBL", "x"));
    // "*" is a legal character in a host file name, so the refused call could have made such a
    // file.
    EXPECT_FALSE(fs::exists(t / "*.LBL"));
}

TEST_F(DosPath, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    for (auto step : {dos::WriteStep::Create, dos::WriteStep::Write, dos::WriteStep::Flush,
                      dos::WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // A fault is used up once it strikes, so each round arms its own. From the write step on,
        // a temporary file exists and has to be removed again.
        faults.FailWrite(step, ENOSPC);
        auto replaced = files->ReplaceFile("LABELS\\SMITH.LBL", "new");
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.Error().code, ENOSPC);
        EXPECT_EQ(t.Read("Labels/Smith.lbl"), "s");
        EXPECT_EQ(entriesOf(t / "Labels"), std::vector<std::string>{"Smith.lbl"});
    }
}

// A real full disk: a small tmpfs filled to the last block.
TEST(DosPathDiskFull, ReplaceOnAFullTmpfsFailsAndKeepsTheOldFile) {
    TempDir t;
    fs::path mnt = t / "mnt";
    fs::create_directory(mnt);
    // Mounting needs privileges that many test environments lack, so the test is skipped there.
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (errno " << errno << ")";
    // Unmounts on each way out of the test, failed assertions included. It is declared after the
    // TempDir and so runs first, before the directory is removed; MNT_DETACH works even if
    // something still uses the mount.
    struct Unmount {
        fs::path p;
        ~Unmount() { umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};
    {
        dos::Files files(dos::Rooted{mnt.string()});
        // Written while there is still room, so that the old file has its block before the disk
        // fills up.
        ASSERT_TRUE(files.ReplaceFile("OLD.LBL", std::string(164, 'o')));
        // Fill the rest of the disk.
        int fd = ::open((mnt / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'f');
        // Short writes count as progress; the loop ends when a write returns -1 because no block
        // is left.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        // The new text is no longer than the old one, yet it needs a block of its own, since the
        // old file is kept until the new one is complete.
        auto replaced = files.ReplaceFile("OLD.LBL", std::string(164, 'n'));
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.Error().code, ENOSPC);
        EXPECT_EQ(t.Read("mnt/OLD.LBL"), std::string(164, 'o'));
        // The names sort by byte value, capitals first, and no temporary file is among them.
        EXPECT_EQ(entriesOf(mnt), (std::vector<std::string>{"OLD.LBL", "filler"}));
    }
}

}  // namespace
