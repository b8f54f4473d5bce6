// The commands that work without the screen, run in-process on real files in temporary folders.
#include "app/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "labels/labelfile.h"
#include "printing/labelprint.h"
#include "tests/printtest.h"
#include "tests/support/fakeprinter.h"
#include "tests/support/localescope.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using labels::Label;

// The status starts at -1, so an Outcome that was never filled in cannot pass for a run that ended
// with 0.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// The settings as the program reads them from the environment, without a settings file.
app::LoadedSettings TestSettings() {
    // Other names go through to the real environment, which is how a VANTOREL_LPT1 set by a test's
    // EnvVar gets into the settings. The lambda holds process by reference, so the lookup is good
    // only while this function runs.
    const app::Environment process = app::ProcessEnvironment();
    return app::LoadSettings([&process](const std::string& name) -> std::optional<std::string> {
        if (name == "VANTOREL_SETTINGS") return std::string();
        return process(name);
    });
}

// Runs a command line as main does: printing to ports, or to the ports the settings name.
Outcome RunVantorel(const std::vector<std::string>& args, prn::Ports* ports = nullptr) {
    // Settings are loaded anew on each call, so an EnvVar takes effect only if it is set before
    // RunVantorel. Both streams are captured in memory, and the run counts as one without a
    // terminal.
    std::ostringstream out, err;
    const app::LoadedSettings settings = TestSettings();
    std::optional<prn::Ports> own;
    // Ports of its own are built only when the caller brings none. They sit in own, outside the
    // if, because ports points at them until RunCommand is done.
    if (!ports) ports = &own.emplace(settings.settings.ports);
    dos::Files files;
    int status = app::RunCommand(app::ParseCommandLine(args), settings, *ports, files, out, err);
    return {status, out.str(), err.str()};
}

// A set, so that comparisons do not depend on the order in which the file system lists the folder.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Commands : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Writes the label in the file format that the commands read and gives back the full path,
    // ready to be used as an argument. The name may have a folder in front, as in in/L0.LBL.
    std::string WriteLabel(const std::string& name, const Label& label) const {
        return dir.Write(name, labels::EncodeLabel(label)).string();
    }
    TempDir dir;
};

TEST_F(Commands, HelpVersionAndUsageErrorsGoToTheirStreams) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onOut;  // else on standard error
        std::string start;
    } cases[] = {
        {{"--help"}, 0, true, "Usage: vantorel [LPT1|LPT2]"},
        {{"show", "--help"}, 0, true, "Usage: vantorel show [options] FILE..."},
        {{"-V"}, 0, true, "vantorel 2.5\n"},
        {{"bogus"}, 2, false, "vantorel: \"bogus\" is not a command or LPT1/LPT2"},
        {{"import", "--bogus", "a.csv"},
         2,
         false,
         "vantorel: import has no option --bogus\n"
         "Try 'vantorel import --help' for more information.\n"},
        {{"print", "-n"},
         2,
         false,
         "vantorel: --copies needs a value (N)\nTry 'vantorel print --help' for more "
         "information.\n"},
        {{},
         25,
         false,
         "vantorel: the full-screen program needs a terminal (try vantorel --help)\n"},
    };
    // The text has to start the right stream, and the other one has to stay empty. The last case
    // has no arguments, which parses as the full-screen command; it is refused with status 25
    // because there is no terminal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Outcome r = RunVantorel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ((c.onOut ? r.out : r.err).rfind(c.start, 0), 0u) << r.out << r.err;
        EXPECT_EQ(c.onOut ? r.err : r.out, "");
    }
}

TEST_F(Commands, ShowWritesTheLinesInTheLocaleCharset) {
    // CP437 0x94 is o-umlaut and 0x9C the pound sign; plain ASCII has neither.
    std::string file = WriteLabel("K.LBL", {"K\x94ln", "12 Main St", "", "\x9c 5"});
    struct Case {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"C.UTF-8", "K\xC3\xB6ln\n12 Main St\n\n\xC2\xA3 5\n"},
        {"C", "K?ln\n12 Main St\n\n? 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleScope locale(c.locale);
        // GTEST_SKIP leaves the whole test and not just this round, so a system without C.UTF-8
        // does not try the C locale either.
        if (!locale.Ok()) GTEST_SKIP() << "no locale " << c.locale;
        Outcome r = RunVantorel({"show", file});
        EXPECT_EQ(r.status, 0);
        // One character without a counterpart becomes one question mark, so the line keeps its
        // length: K, o-umlaut, l, n gives K?ln.
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Commands, ShowSeveralNamesEachAndGoesOnPastAFileThatIsNoLabel) {
    std::string a = WriteLabel("A.LBL", {"Ann", "1 A St", "", ""});
    std::string broken = dir.Write("BROKEN.LBL", "only ten!!").string();
    std::string b = WriteLabel("B.LBL", {"Bob", "", "", "Zip"});
    // The broken file stands in the middle to show that the one after it is still read. The fault
    // sets the status to 1 but does not hold back the labels that are fine. With several files,
    // each label's four lines come under a heading, and an empty line parts one from the next.
    Outcome r = RunVantorel({"show", a, broken, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "==> " + a + " <==\nAnn\n1 A St\n\n\n\n==> " + b + " <==\nBob\n\n\nZip\n");
    EXPECT_EQ(r.err,
              "vantorel: " + broken + ": not a label file (10 bytes, a label file has 164)\n");
}

// A label file is its first 164 bytes, whatever follows them; the commands and the full
// screen's reader take and refuse the same files.
TEST_F(Commands, LabelFilesAreTheirFirst164BytesOrNamedWithTheirFault) {
    std::string tooLong = labels::EncodeLabel({"a", "b", "c", "d"});
    tooLong[2 * 41] = 41;  // line 3's length byte
    std::string twoRecords =
        labels::EncodeLabel({"First", "", "", ""}) + labels::EncodeLabel({"Second", "", "", ""});
    fs::create_directory(dir / "FOLDER.LBL");
    struct Case {
        std::string name, bytes;  // no bytes: not written
        std::string message;      // empty: read as a label
    } cases[] = {
        {"MISSING.LBL", "", ": cannot be read (No such file or directory)"},
        {"FOLDER.LBL", "", ": cannot be read (Is a directory)"},
        {"EMPTY.LBL", std::string(), ": not a label file (0 bytes, a label file has 164)"},
        {"SHORT.LBL", std::string(163, '\0'),
         ": not a label file (163 bytes, a label file has 164)"},
        {"LONG.LBL", tooLong, ": not a label file (line 3 has the length 41, at most 40)"},
        {"TWO.LBL", twoRecords, ""},
        {"TAIL.LBL", twoRecords.substr(0, 165), ""},
        {"JUNK.LBL", twoRecords.substr(0, 164) + std::string(4096, '\xFF'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases test a path with nothing at it and one that is a folder, so neither
        // may be written as a file.
        if (c.name != "MISSING.LBL" && c.name != "FOLDER.LBL") dir.Write(c.name, c.bytes);
        // The result is either the label or the finished message, path first and without the
        // program's name, which is put in front when a command prints it.
        auto read = app::ReadLabelForCommand(Path(c.name));
        if (c.message.empty()) {
            ASSERT_TRUE(std::holds_alternative<Label>(read));
            EXPECT_EQ(std::get<Label>(read).name, "First");
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(read));
            EXPECT_EQ(std::get<std::string>(read), Path(c.name) + c.message);
        }
        const dos::Files files;
        // The same path goes through the reader of the full-screen program. Only the verdict and
        // the label are compared, not the wording, since the commands have messages of their own.
        auto onScreen = labels::ReadLabelHostFile(files, Path(c.name));
        EXPECT_EQ(onScreen.Ok(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_EQ(onScreen.Value().name, "First");
        }
    }
}

TEST_F(Commands, ExportQuotesWhereNeededInUtf8WithCrLf) {
    // 0x81 u-umlaut and 0xE1 sharp s in CP437.
    std::string a = WriteLabel("A.LBL", {"Smith, Ann", "say \"hi\"", " lead",
                                         "Gr\x81\xE1"
                                         "e"});
    std::string b = WriteLabel("B.LBL", {"Bob", "", "", ""});
    // A comma, a quote and a leading space each force quotes, and quotes inside are doubled; the
    // other fields stay bare. The path in the first column is expected bare as well, so the
    // temporary folder's name must not need quoting.
    const std::string expected = "file,line1,line2,line3,line4\r\n" + a +
                                 ",\"Smith, Ann\",\"say \"\"hi\"\"\",\" lead\",Gr\xC3\xBC\xC3\x9F"
                                 "e\r\n" +
                                 b + ",Bob,,,\r\n";
    Outcome r = RunVantorel({"export", a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    r = RunVantorel({"export", "-o", Path("out.csv"), a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Read("out.csv"), expected);

    // One file that is no label, and nothing is written.
    std::string broken = dir.Write("C.LBL", "x").string();
    r = RunVantorel({"export", "-o", Path("new.csv"), a, broken});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantorel: " + broken + ": not a label file (1 bytes, a label file has 164)\n");
    // The good file comes first in the arguments, so a command that wrote as it read would have
    // left a new.csv with one row behind.
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
}

TEST_F(Commands, ExportWithBomStartsWithItsThreeBytesOnlyOnce) {
    std::string a = WriteLabel("A.LBL", {"Ann", "", "", ""});
    const std::string csv = "file,line1,line2,line3,line4\r\n" + a + ",Ann,,,\r\n";
    // An output of - is standard output, and the mark is expected there just as in a file.
    Outcome r = RunVantorel({"export", "--bom", "-o", "-", a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xEF\xBB\xBF" + csv);
    r = RunVantorel({"export", "--bom", "-o", Path("out.csv"), a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("out.csv"), "\xEF\xBB\xBF" + csv);
    // The list it makes reads back as it was written: the mark is no part of the header.
    fs::create_directory(dir / "back");
    // If the mark were read as part of the header, the first column would no longer be called
    // file, and the label would not get its name A.LBL back.
    r = RunVantorel({"import", "-d", Path("back"), Path("out.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("back/A.LBL"), labels::EncodeLabel({"Ann", "", "", ""}));
}

// show is the preview of a mail merge: each row's label as print makes it, under its row.
TEST_F(Commands, ShowsAListsLabelsUnderTheirRowsAndTellsTheRowsAtFault) {
    const std::string list = dir.Write("list.csv",
                                       "Name,Street,copies\n"
                                       "Ann,1 Main St,3\n"
                                       "Bob," +
                                           std::string(41, 'x') +
                                           ",\n"
                                           "Cy,\"Flat 2\nHigh St\",1\n"
                                           "Dee,,x\n")
                                 .string();
    const std::string label = WriteLabel("E.LBL", {"Eve", "", "", ""});
    Outcome r = RunVantorel({"show", "--line1", "{Name}", "--line3", "{Street}", list, label});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "==> " + list +
                         ":2 <== (3 copies)\nAnn\n1 Main St\n\n\n\n"
                         "==> " +
                         list +
                         ":4 <== (1 copy)\nCy\nFlat 2\nHigh St\n\n\n"
                         "==> " +
                         label + " <==\nEve\n\n\n\n");
    // The number after the path counts rows and not lines of text, the header being 1. Cy's row
    // spans two lines of the file, and yet Dee's, on the sixth line, is row 5.
    EXPECT_EQ(r.err, "vantorel: " + list +
                         ":3: column \"Street\": line 2 has 41 characters, "
                         "at most 40 fit\n"
                         "vantorel: " +
                         list + ":5: copies \"x\" is not a number from 1 to 32767\n");
    // The options that shape the labels shape them here too.
    r = RunVantorel(
        {"show", "--line1", "{Name}", "--line3", "{Street}", "--cut", "--keep-empty-lines", list});
    EXPECT_NE(r.out.find("==> " + list + ":3 <==\nBob\n\n" + std::string(40, 'x') + "\n\n"),
              std::string::npos)
        << r.out;
    // -q leaves out the notices (the charset guessed), not the faults.
    const std::string latin1 = dir.Write("latin1.csv", "Name,copies\nM\xFCller,x\n").string();
    const std::string fault =
        "vantorel: " + latin1 + ":2: copies \"x\" is not a number from 1 to 32767\n";
    // The bytes hold 0xFC, which is not UTF-8, so the charset is guessed and the notice comes
    // before the fault. The second run compares the whole of the error text, so with -q nothing
    // but the fault may remain.
    EXPECT_EQ(RunVantorel({"show", latin1}).err,
              "vantorel: " + latin1 + " read as WINDOWS-1252 (say --encoding to choose)\n" + fault);
    EXPECT_EQ(RunVantorel({"show", "-q", latin1}).err, fault);
}

TEST_F(Commands, PrintWithoutAFileReadsStandardInputUnlessItIsATerminal) {
    app::CommandContext context;
    // Makes the command believe that it would read from a keyboard. It has to refuse before
    // reading, or the test itself would sit waiting for input.
    context.inIsTerminal = true;
    prn::Ports ports;
    dos::Files files;
    std::ostringstream out, err;
    EXPECT_EQ(app::RunCommand(app::ParseCommandLine({"print"}), ports, files, out, err, context),
              app::kExitUsage);
    EXPECT_EQ(err.str(),
              "vantorel: print needs a FILE, or one on standard input, which is a terminal\n"
              "Try 'vantorel print --help' for more information.\n");
}

TEST_F(Commands, ImportNamesFilesFromLineOneOrTheFileColumnAroundNamesTaken) {
    fs::create_directory(dir / "out");
    const std::string jones = labels::EncodeLabel({"old Jones", "", "", ""});
    dir.Write("out/JONES.LBL", jones);
    dir.Write("in/names.csv",
              "name,street\r\nAnn Smith,1 A St\r\nAnn Smith,2 B St\r\n!!!,x\r\n\r\nJones,y\r\n");
    Outcome r = RunVantorel({"import", "-d", Path("out"), Path("in/names.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 labels written to " + Path("out") + "\n");
    EXPECT_EQ(NamesIn(dir / "out"),
              (std::set<std::string>{"ANNSMITH.LBL", "ANNSMIT1.LBL", "LABEL.LBL", "JONES.LBL",
                                     "JONES1.LBL"}));
    EXPECT_EQ(dir.Read("out/ANNSMIT1.LBL"), labels::EncodeLabel({"Ann Smith", "2 B St", "", ""}));
    // The JONES.LBL that was there is untouched; without --force a taken name makes the new file
    // move on to JONES1.
    EXPECT_EQ(dir.Read("out/JONES.LBL"), jones);

    // A file column names them; two rows of one name and a name on disk in small letters.
    dir.Write("out2/smith.lbl", jones);
    dir.Write("in/files.csv", "file,line1\nC:\\OLD\\Smith.LBL,Ann\nold/smith.lbl,Bob\nx.lbl,Cy\n");
    // Folders before the name are dropped, whether written with backslashes or slashes. The
    // smith.lbl on disk counts as SMITH.LBL in spite of its small letters, so the two rows of that
    // name become SMITH1 and SMITH2.
    r = RunVantorel({"import", "--dir", Path("out2"), Path("in/files.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 labels written to " + Path("out2") + "\n");
    EXPECT_EQ(NamesIn(dir / "out2"),
              (std::set<std::string>{"smith.lbl", "SMITH1.LBL", "SMITH2.LBL", "X.LBL"}));
    EXPECT_EQ(dir.Read("out2/smith.lbl"), jones);
}

// Every entry of a folder with what it holds: a link as "-> target", a file as its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // symlink_status looks at the link itself. A call that followed it would show the target's
        // bytes, and for a link to nowhere there would be nothing to read.
        if (fs::is_symlink(entry.symlink_status())) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else {
            std::ifstream file(entry.path(), std::ios::binary);
            // Reads raw bytes to the end of the file, so NULs and line ends inside a label are
            // part of the comparison.
            entries[name].assign(std::istreambuf_iterator<char>(file), {});
        }
    }
    return entries;
}

TEST_F(Commands, ImportReplacesRegularFilesOnlyWithForce) {
    const std::string old = labels::EncodeLabel({"old", "", "", ""});
    dir.Write("out/smith.lbl", old);
    // A mode that a newly made file would hardly get by itself, so that the check at the end shows
    // whether the replaced file kept its own.
    chmod(Path("out/smith.lbl").c_str(), 0640);
    dir.Write("list.csv", "file,line1\nSMITH,New Smith\njones,New Jones\n");

    Outcome r = RunVantorel({"import", "-d", Path("out"), "--force", Path("list.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    // SMITH finds smith.lbl whatever its letter case, and the file keeps the name it has on disk.
    // jones finds nothing and is made new, in capitals.
    EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"smith.lbl", "JONES.LBL"}));
    EXPECT_EQ(dir.Read("out/smith.lbl"), labels::EncodeLabel({"New Smith", "", "", ""}));
    // The mask leaves out file type details and keeps the permission bits; read and write for the
    // owner plus read for the group is the 0640 set above.
    EXPECT_EQ(fs::status(dir / "out/smith.lbl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link at a name is never followed, and a name that two files match in different letter case
// names neither: --force refuses the row and writes nothing, without it the import numbers
// around them. The files and links there stay as they were either way.
TEST_F(Commands, ImportNeverReplacesLinksOrNamesOfTwoFiles) {
    const std::string old = labels::EncodeLabel({"old", "", "", ""});
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::string message;  // after "vantorel: " and the list's path
    } cases[] = {
        {"a link to a label file",
         {},
         {{"JONES.LBL", "../elsewhere/real.lbl"}},
         ":3: JONES.LBL is a symbolic link"},
        {"a link to nowhere",
         {},
         {{"jones.lbl", "../nowhere"}},
         ":3: jones.lbl is a symbolic link"},
        {"two names in different case",
         {{"smith.lbl", old}, {"Smith.Lbl", old}},
         {},
         ":2: Smith.Lbl and smith.lbl both match SMITH.LBL"},
    };
    dir.Write("elsewhere/real.lbl", "precious");
    const std::string csv = dir.Write("list.csv", "file,line1\nSMITH,New Smith\njones,New Jones\n");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own beside elsewhere, so a target such as
        // ../elsewhere/real.lbl leads to the real file, and the leftovers of one case cannot take
        // names in the next.
        const std::string sub = "out" + std::to_string(++n);
        const fs::path folder = dir / sub;
        fs::create_directory(folder);
        // smith.lbl and Smith.Lbl have to exist side by side here, which takes a file system that
        // tells letter case apart.
        for (const auto& [name, bytes] : c.files) dir.Write(sub + "/" + name, bytes);
        for (const auto& [name, target] : c.links) fs::create_symlink(target, folder / name);
        const auto before = Snapshot(folder);

        // One row in each list is at fault and the other could be written. The equal snapshots
        // show that the good row is held back too.
        Outcome r = RunVantorel({"import", "-d", folder.string(), "--force", csv});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vantorel: " + csv + c.message + "\n");
        EXPECT_EQ(Snapshot(folder), before);

        r = RunVantorel({"import", "-d", folder.string(), csv});
        EXPECT_EQ(r.status, 0) << r.err;
        auto after = Snapshot(folder);
        // A name that has gone missing reads as empty text from the map, which differs from what
        // was held, so a lost file or link fails here.
        for (const auto& [name, held] : before) EXPECT_EQ(after[name], held) << name;
        // Both rows are written under free names, hence two entries more than before.
        EXPECT_EQ(after.size(), before.size() + 2);
        // Looks at the link's target, outside the folder: writing through the link would leave the
        // snapshot equal and show up only here.
        EXPECT_EQ(dir.Read("elsewhere/real.lbl"), "precious");
    }
}

TEST_F(Commands, ImportWritesNothingWhenARowOrATargetIsUnusable) {
    const std::string header = "line1,line2\n";
    struct Case {
        std::string csv;
        std::vector<std::string> options;
        std::string message;  // after "vantorel: " and the csv file's path
    } cases[] = {
        {header + "Ann,x\n" + std::string(41, 'B') + ",y\n",
         {},
         ":3: column \"line1\": line 1 has 41 characters, at most 40 fit"},
        {header + "Ann,x\n\nEuro \xE2\x82\xAC,y\n",
         {"--strict"},
         ":4: column \"line1\": line 1: $'\\u20AC' has no character in the label set"},
        {header + "Ann,\"x\n", {}, ":2: "},
        {"copies,line1\nlots,Ann\n",
         {"--line1", "{Name}"},
         ":1: line 1: no column \"Name\" (columns: copies, line1)\n"},
        {"\nAnn,x\n", {}, ":1: the first row is empty (it names the columns)\n"},
        {"", {}, ": an empty list (no header, no rows)\n"},
        {"line1,line2\r\n\r\n", {}, ": a header and no rows (columns: line1, line2)\n"},
        {"Name,name\nAnn,x\n", {}, ":1: columns 1 and 2 have the same name (\"Name\", \"name\")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new folder for each case, because the check at the end is that nothing at all is in
        // it.
        TempDir out;
        std::string csv = dir.Write("list.csv", c.csv).string();
        std::vector<std::string> args = {"import", "-d", out.Path().string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(csv);
        Outcome r = RunVantorel(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Only the start is compared, so a case can leave out wording that it does not want to
        // pin, as the unclosed quote does with its bare row number.
        EXPECT_EQ(r.err.rfind("vantorel: " + csv + c.message, 0), 0u) << r.err;
        // In the first two cases the row before the faulty one is fine, so an empty folder means
        // that every row was checked before the first file was made. The blank row in the second
        // is counted all the same, which makes the euro sign's row number 4.
        EXPECT_TRUE(NamesIn(out.Path()).empty());
    }

    // A label file is no list, whether its name or its content says so.
    const std::string label = labels::EncodeLabel({"Ann", "", "", ""});
    // The same 164 bytes are tried under two names: L.LBL is refused by its ending, and L, which
    // has none, by its content.
    for (const auto& [name, message] :
         {std::pair{"L.LBL", ": a label file (by its name), not a list\n"},
          std::pair{"L", ": a label file (164 bytes), not a list\n"}}) {
        std::string file = dir.Write(name, label).string();
        Outcome r = RunVantorel({"import", "-d", dir.Path().string(), file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vantorel: " + file + message);
    }

    // Names that are no regular files are refused before anything is written.
    std::string csv = dir.Write("list.csv", "file,line1\nA,Ann\nB,Bob\n").string();
    // A folder stands where the second row's file would go. The first row's A.LBL has a free name,
    // and its absence afterwards shows that the targets are checked before anything is written.
    fs::create_directories(dir / "out/B.LBL");
    Outcome r = RunVantorel({"import", "-d", Path("out"), "--force", csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: " + Path("out") + "/B.LBL: cannot be written (Is a directory)\n");
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{"B.LBL"});
    fs::remove(dir / "out/B.LBL");
    // Nobody reads from this FIFO. Opening it for writing in the plain way would wait for a reader
    // without end, so the import has to refuse it without doing that.
    ASSERT_EQ(mkfifo(Path("out/B.LBL").c_str(), 0600), 0);
    r = RunVantorel({"import", "-d", Path("out"), "--force", csv});
    EXPECT_EQ(r.err, "vantorel: " + Path("out") + "/B.LBL: cannot be written (Invalid argument)\n");
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{"B.LBL"});

    // The target folder has to exist; import does not make it.
    r = RunVantorel({"import", "-d", Path("nowhere"), csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantorel: " + Path("nowhere") + ": cannot be read (No such file or directory)\n");
}

TEST_F(Commands, ExportThenImportGivesBackTheSameFiles) {
    // Every byte from 1 to 255 in some line, quotes, separators, spaces at the ends, full lines.
    std::vector<Label> labels;
    // Steps of 40, the most that a line holds: starts at 1, 41, 81 and so on up to 241, which
    // gives seven labels, the last with the 15 bytes from 241 to 255. NUL is left out.
    for (int start = 1; start < 256; start += 40) {
        std::string bytes;
        for (int b = start; b < start + 40 && b < 256; ++b) bytes += static_cast<char>(b);
        labels.push_back({bytes, " padded ", "", std::string(40, 'x')});
    }
    // A label with four empty lines still has its name in the file column, so its row is not a
    // blank one and has to come back as a file.
    labels.push_back({"", "", "", ""});
    // Holds what could confuse the CSV reader: a comma, quotes, the two other common delimiters, a
    // line of spaces only, and a space at the end.
    labels.push_back({"Lee, \"Ann\"", "a;b\tc", "  ", "end "});
    std::vector<std::string> args = {"export", "-o", Path("all.csv")};
    for (std::size_t i = 0; i < labels.size(); ++i)
        args.push_back(WriteLabel("in/L" + std::to_string(i) + ".LBL", labels[i]));
    ASSERT_EQ(RunVantorel(args).status, 0);

    fs::create_directory(dir / "back");
    Outcome r = RunVantorel({"import", "-d", Path("back"), Path("all.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The names L0.LBL to L8.LBL are already in capitals and short enough, so the import can give
    // them back unchanged.
    EXPECT_EQ(NamesIn(dir / "back"), NamesIn(dir / "in"));
    for (const auto& name : NamesIn(dir / "in")) {
        SCOPED_TRACE(name);
        // The files are compared as bytes, so each character has to survive the way from CP437 to
        // UTF-8 and back, line ends and other control codes included.
        EXPECT_EQ(dir.Read("back/" + name), dir.Read("in/" + name));
    }
}

// The jobs as "line1*copies" in order, or the problems, for comparing whole results.
std::string Describe(const app::PrintJobs& jobs) {
    std::string text;
    // The jobs and the problems are alternatives of one variant: a single problem means that there
    // are no jobs at all, not even for the good files.
    if (auto* problems = std::get_if<std::vector<std::string>>(&jobs)) {
        for (const auto& p : *problems) text += "! " + p + "\n";
        return text;
    }
    for (const auto& job : std::get<std::vector<app::PrintJob>>(jobs))
        text += job.label.name + "*" + std::to_string(job.copies) + " ";
    return text;
}

TEST_F(Commands, PrintReadsEveryFileIntoJobsOrEveryProblem) {
    std::string ann = WriteLabel("ANN.LBL", {"Ann", "", "", ""});
    std::string dee = WriteLabel("dee.lbl", {"Dee", "", "", ""});
    std::string list = dir.Write("list.CSV", "line1,line2,copies\nBob,x,3\n\nCy,y,\n").string();
    std::string names = dir.Write("names.csv", "First;Last\nEve;Fox\n").string();
    std::string broken = dir.Write("BAD.LBL", "no").string();
    std::string badList =
        dir.Write("bad.csv", "line1,copies\nAnn,0\nBob,2\n" + std::string(41, 'x') + ",1\n")
            .string();
    std::string csvNamedLbl = dir.Write("list.lbl", "line1\nAnn\n").string();
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{ann, list, dee}, "Ann*1 Bob*3 Cy*1 Dee*1 "},
        {{"-n", "2", list, ann, ann}, "Bob*3 Cy*2 Ann*2 Ann*2 "},
        {{"--delimiter", ";", "--line1", "{Last}, {first}", names}, "Fox, Eve*1 "},
        {{ann, broken, badList, dir.Path().string()},
         "! " + broken + ": not a label file (2 bytes, a label file has 164)\n" + "! " + badList +
             ":2: copies \"0\" is not a number from 1 to 32767\n" + "! " + badList +
             ":4: column \"line1\": line 1 has 41 characters, at most 40 fit\n" + "! " +
             dir.Path().string() + ": cannot be read (Is a directory)\n"},
        {{csvNamedLbl},
         "! " + csvNamedLbl + ": not a label file (10 bytes, a label file has 164)\n"},
    };
    // Jobs keep the order of the arguments, and a file named twice gives two. A row's own copies
    // win over -n, which fills in only where the cell is empty: with -n 2, Bob stays at 3 and Cy
    // gets 2. Column names match in any letter case, so {first} finds First. In the case with
    // faults, problems from several files are gathered, not just the first.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"print"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        app::Command command = app::ParseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<app::Print>(command));
        EXPECT_EQ(Describe(app::CollectPrintJobs(std::get<app::Print>(command))), c.expected);
    }

    // An unusable file among usable ones: reported, and nothing is printed.
    PrinterFile printer;
    // The good label comes first, so an empty printer file shows that printing starts only after
    // all the files have been read.
    Outcome r = RunVantorel({"print", ann, broken}, &printer.Ports());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantorel: " + broken + ": not a label file (2 bytes, a label file has 164)\n");
    EXPECT_EQ(printer.Bytes(), "");
}

// The other end of a FIFO, served from a thread as a shell's `<(cmd)` or `>(cmd)` is: it writes
// the bytes once a reader opens the FIFO, or reads what a writer sends. The end that never
// came is opened at the end, so that the thread is never left waiting.
class FifoPeer {
public:
    enum Role { Writer, Reader };
    // The FIFO is made before the thread starts, so it is there for both sides by the time the
    // object exists. EXPECT is used because ASSERT cannot stand in a constructor.
    FifoPeer(std::string path, Role role, std::string bytes = "")
        : path_(std::move(path)), role_(role) {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        thread_ = std::thread([this, bytes] {
            // Blocks until the other side opens the FIFO, which is why this needs a thread: done
            // in the test's own thread, it would wait for a command that had not been started.
            int fd = ::open(path_.c_str(), role_ == Writer ? O_WRONLY : O_RDONLY);
            opened_ = true;
            if (fd < 0) return;
            if (role_ == Writer) {
                // One write for all the bytes; the test data is small enough for the FIFO's
                // buffer, so it goes in whole even before the reader takes any.
                EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            } else {
                char buffer[4096];
                // read gives 0 once the writing side has closed the FIFO, and that ends the loop.
                for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    got_.append(buffer, n);
            }
            ::close(fd);
        });
    }
    ~FifoPeer() { Join(); }
    // What a reader got, once the writer has closed the FIFO.
    const std::string& Got() {
        // Joining first is what makes got_ readable here without a lock, since the thread is the
        // one that fills it. It also means that this call waits until the writer is done.
        Join();
        return got_;
    }

private:
    void Join() {
        // Got may have joined already, and the destructor calls this again; a second join would
        // throw.
        if (!thread_.joinable()) return;
        int other = -1;
        if (!opened_) {
            // With O_NONBLOCK this open does not itself wait for another side, so Join cannot get
            // stuck here when no command ever came.
            other = ::open(path_.c_str(), (role_ == Writer ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            // A waiting reader is let go at once: it reads the end. A writer keeps its reader
            // until it has written (into the FIFO's buffer).
            if (role_ == Reader && other >= 0) ::close(std::exchange(other, -1));
        }
        thread_.join();
        // Still open only when the thread is a writer; for a reader the exchange above has closed
        // it and set it to -1, so it is not closed twice.
        if (other >= 0) ::close(other);
    }
    std::string path_;
    Role role_;
    std::string got_;
    // Set by the thread and read by Join before the two have been joined, so it has to be atomic.
    std::atomic<bool> opened_{false};
    // Started in the constructor's body, when path_, role_ and opened_ have their values; the
    // thread uses them from its first step.
    std::thread thread_;
};

TEST_F(Commands, PrintTellsLabelsFromListsInFilesPipesAndFifos) {
    const std::string ann = labels::EncodeLabel({"Ann", "", "", ""});
    // 164 bytes that are no label (the first is no length byte), and their jobs.
    std::string list164 = "line1\n", jobs164;
    // The sum is 6 bytes for the header, 51 times 3 for the rows and 5 for the last one: 6 + 153 +
    // 5 = 164. Length alone would make it a label, but its first byte is the letter l, 108, and a
    // line has 40 characters at most.
    for (int i = 0; i < 51; ++i) list164 += "Bo\n", jobs164 += "Bo*1 ";
    list164 += "Cyde\n", jobs164 += "Cyde*1 ";
    ASSERT_EQ(list164.size(), 164u);
    struct Case {
        const char* name;
        bool fifo;
        std::string bytes;
        std::string jobs;
    } cases[] = {
        {"list.Csv", true, "line1\nAnn\nBob\n", "Ann*1 Bob*1 "},
        {"ANN.LBL", true, ann, "Ann*1 "},
        {"stream", true, ann, "Ann*1 "},
        {"stream", true, "line1\r\nCy\r\n", "Cy*1 "},
        {"stream", true, list164, jobs164},
        {"plain", false, ann, "Ann*1 "},
        // A label with more after it is a list whose header is the label's bytes.
        {"plain", false, ann + "\nBob\n", "Bob*1 "},
        {"names.txt", false, "first\nDee\n", "Dee*1 "},
        {"long.lbl", false, ann + "trailing", "Ann*1 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fifo ? " (FIFO)" : ""));
        // stream and plain are used by several cases, and mkfifo fails on a name that exists.
        fs::remove(Path(c.name));
        // Lives to the end of the round, so the FIFO is served while the jobs are collected below,
        // and its thread is joined before the next case.
        std::optional<FifoPeer> writer;
        if (c.fifo)
            writer.emplace(Path(c.name), FifoPeer::Writer, c.bytes);
        else
            dir.Write(c.name, c.bytes);
        app::Command command = app::ParseCommandLine({"print", Path(c.name)});
        ASSERT_TRUE(std::holds_alternative<app::Print>(command));
        // A name ending in .lbl settles that the file is a label, so long.lbl prints Ann in spite
        // of what follows. Under other names it is the content that decides, in a pipe as in a
        // file.
        EXPECT_EQ(Describe(app::CollectPrintJobs(std::get<app::Print>(command))), c.jobs);
    }
}

TEST_F(Commands, ContinuousStockPrintsAListAsItWasChecked) {
    // The run turns the list's text into CP437 by the rules of the check: the nearest text, a
    // control glyph kept only in the export's own columns, a long line cut or refused.
    const std::string empty = "    \r\n";
    // The paper holds four text lines and then two empty ones for each label. The smiley becomes a
    // question mark in the column name, but byte 1 in the columns line1 to line4, which are those
    // the export writes; the euro sign becomes the three letters EUR.
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> options;
        int status;
        std::string paper;  // empty: nothing written
    } cases[] = {
        {"nearest text",
         "name\nM\u00fcller \u20ac\n",
         {},
         0,
         "M\x81ller EUR\r\n" + empty + empty + empty + "\r\n\r\n"},
        {"a control glyph",
         "name\n\u263aA\n",
         {},
         0,
         "  ?A\r\n" + empty + empty + empty + "\r\n\r\n"},
        {"the export's columns",
         "line1,line2,line3,line4\n\u263aA,,,Bo\n",
         {},
         0,
         "  \x01"
         "A\r\n" +
             empty + empty + "  Bo\r\n\r\n\r\n"},
        {"cut",
         "name\n" + std::string(45, 'x') + "\n",
         {"--cut"},
         0,
         std::string(40, 'x') + "\r\n" + empty + empty + empty + "\r\n\r\n"},
        {"too long", "name\n" + std::string(45, 'x') + "\n", {}, 1, ""},
        {"strict", "name\nAnn\n\u20ac\n", {"--strict"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("list.csv", c.csv);
        // Cases that fail expect no output file, so the one from the case before has to go first.
        fs::remove(dir / "out.prn");
        std::vector<std::string> args = {"print",      "-q", "--stock",
                                         "continuous", "-o", Path("out.prn")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Path("list.csv"));
        Outcome r = RunVantorel(args);
        // In the strict case the first row, Ann, could be printed and only the second is at fault;
        // the run still ends with 1 and without a file.
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.paper.empty())
            EXPECT_FALSE(fs::exists(dir / "out.prn"));
        else
            EXPECT_EQ(dir.Read("out.prn"), c.paper);
    }
}

TEST_F(Commands, ExportWritesToFifosAndDevicesAsTheyStand) {
    std::string a = WriteLabel("A.LBL", {"Ann", "", "", ""});
    const std::string csv = "file,line1,line2,line3,line4\r\n" + a + ",Ann,,,\r\n";
    Outcome r = RunVantorel({"export", "-o", "/dev/null", a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The reader has to be waiting before the command runs. Without it, opening the FIFO for
    // writing would block in the test's own thread.
    FifoPeer reader(Path("out.csv"), FifoPeer::Reader);
    r = RunVantorel({"export", "-o", Path("out.csv"), a});
    EXPECT_EQ(r.status, 0) << r.err;
    // Got returns only after the command has closed its end, so this also shows that the export
    // closes what it wrote to.
    EXPECT_EQ(reader.Got(), csv);
    // The bytes went into the FIFO; an export that made a new file and moved it to this name would
    // have left a regular file here.
    EXPECT_TRUE(fs::is_fifo(dir / "out.csv"));

    // A folder is named as it was typed.
    r = RunVantorel({"export", "-o", "/tmp", a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: /tmp: cannot be written (Is a directory)\n");
}

// What the full screen's label printing sends for copies of label one or two across: "Yes", the
// copies, a key at the printer prompt, then "No" to more labels.
std::string ScreenBytes(const Label& label, long copies, printing::Across across) {
    // A fresh fake printer for each call, so the output is that of this one job. The keys are all
    // queued beforehand, since RunDialog comes back only after the dialog has read them.
    prn::FakePrinter printer;
    prn::FakePrinterScope scope(printer);
    con::ScriptBackend script;
    script.Key(con::key::Enter).Type(std::to_string(copies) + "\r").Type(" ");
    script.Key(con::key::Down).Key(con::key::Enter);
    EXPECT_TRUE(RunDialog(script, [&] {
        dos::Files files;
        printing::PrintLabels({scope.Ports(), prn::Port::Lpt1, across, {}, files}, {label, ""});
    }));
    return printer.output;
}

// Each job is a print of its own on the screen, so the bytes are simply joined. With two across
// this also says that a job does not share a row of labels with the next: 3 copies of Bo end their
// last row before Cy begins.
std::string ScreenBytes(const std::vector<std::pair<Label, long>>& jobs, printing::Across across) {
    std::string bytes;
    for (const auto& [label, copies] : jobs) bytes += ScreenBytes(label, copies, across);
    return bytes;
}

// Compares the print command with the full-screen program, whose bytes serve as the expected
// output, so there are no printer codes written out in these tests.
class PrintCommand : public Commands {
protected:
    // The closing line of a print to a file (the fixture's printer file when empty).
    std::string EndLine(long labels, std::string file = {}) const {
        // The message names the file as the settings do, so the default has to be the path of the
        // printer that the test printed to.
        if (file.empty()) file = printer.Path();
        return "vantorel: " + std::to_string(labels) + (labels == 1 ? " label" : " labels") +
               " printed to " + file + "\n";
    }
    // The closing line of a print to another destination.
    static std::string EndLineOn(long labels, const std::string& destination) {
        return "vantorel: " + std::to_string(labels) + (labels == 1 ? " label" : " labels") +
               " printed on LPT1 (" + destination + ")\n";
    }
    const Label ann{"Ann Smith", "1 Main St", "Springfield", ""};
    const Label jo{"Jo", "22 Long Avenue, Apartment 1234567890 Ab", "", "USA"};
    // Printing is appended over several runs of one test; a test that wants the bytes of a single
    // run makes a printer of its own.
    PrinterFile printer;
};

TEST_F(PrintCommand, SendsTheFullScreensBytesForEveryFileInTurn) {
    const std::string annFile = WriteLabel("ANN.LBL", ann);
    const std::string joFile = WriteLabel("jo.lbl", jo);
    const std::string list =
        dir.Write("list.csv", "line1,line2,copies\r\nBo,x,3\r\nCy,\"y, z\",\r\n").string();
    const Label bo{"Bo", "x", "", ""}, cy{"Cy", "y, z", "", ""};
    using printing::Across;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<Label, long>> jobs;
        Across across;
    } cases[] = {
        {{"-n", "3", annFile}, {{ann, 3}}, Across::One},
        {{"-2", "-n", "5", joFile}, {{jo, 5}}, Across::Two},
        {{"-2", "-n", "4", joFile}, {{jo, 4}}, Across::Two},
        {{"-2", annFile}, {{ann, 1}}, Across::Two},
        {{"-n", "2", "-2", joFile, list, annFile},
         {{jo, 2}, {bo, 3}, {cy, 2}, {ann, 2}},
         Across::Two},
        {{list}, {{bo, 3}, {cy, 1}}, Across::One},
    };
    // Row copies and -n mix as they do in the job list: with -n 2, Bo keeps the 3 from its row
    // while Cy, whose cell is empty, gets 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string expected = ScreenBytes(c.jobs, c.across);
        std::vector<std::string> args = {"print"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A new printer for each case, or the bytes of the earlier ones would come first.
        PrinterFile own;
        Outcome r = RunVantorel(args, &own.Ports());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(own.Bytes(), expected);
        long labels = 0;
        // The closing line counts labels and not files or jobs: 2 + 3 + 2 + 2 = 9 for the case
        // with the list between two label files.
        for (const auto& job : c.jobs) labels += job.second;
        // The whole of the error stream is the closing line, so no progress is shown when the
        // stream is not a terminal.
        EXPECT_EQ(r.err, EndLine(labels, own.Path()));
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PrintCommand, ProgressOnlyOnATerminalAndQuietSaysNothing) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string expected = ScreenBytes(ann, 3, printing::Across::One);
    std::ostringstream out, err;
    const app::Command threeCopies = app::ParseCommandLine({"print", "-n", "3", file});
    dos::Files files;
    // The last argument says that the error stream is a terminal, which turns the progress line
    // on.
    EXPECT_EQ(app::RunCommand(threeCopies, {}, printer.Ports(), files, out, err, true), 0);
    // The count of the first label at once, then the line cleared away before the end line.
    const std::string first = "\rprinting label 1 of 3";
    EXPECT_EQ(err.str().rfind(first, 0), 0u) << err.str();
    // first begins with a carriage return, which takes no room on the screen, so its size less one
    // is the 21 visible characters to blank out. The line has the same width for labels 1, 2 and
    // 3.
    const std::string cleared = "\r" + std::string(first.size() - 1, ' ') + "\r" + EndLine(3);
    // Guards the next line: with a shorter text the subtraction would wrap round and substr would
    // throw.
    ASSERT_GE(err.str().size(), cleared.size());
    EXPECT_EQ(err.str().substr(err.str().size() - cleared.size()), cleared);
    EXPECT_EQ(printer.Bytes(), expected);

    // Quiet has to hold on a terminal as well, where the progress line would otherwise appear.
    for (bool terminal : {false, true}) {
        std::ostringstream quietOut, quietErr;
        EXPECT_EQ(app::RunCommand(app::ParseCommandLine({"print", "-q", "-n", "3", file}), {},
                                  printer.Ports(), files, quietOut, quietErr, terminal),
                  0);
        EXPECT_EQ(quietErr.str(), "");
    }
    // The three runs went to the same printer, so its file holds the same bytes three times over;
    // being quiet changes nothing in what is printed.
    EXPECT_EQ(printer.Bytes(), expected + expected + expected);
}

TEST_F(PrintCommand, GivesUpOnAPrinterThatStaysNotReady) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    // The folder does not exist, so opening the file fails each time the port is tried. That
    // counts as a printer that is not ready, not as a final fault.
    const std::string destination = Path("missing/printer.prn");
    EnvVar lpt1("VANTOREL_LPT1", destination);
    struct Case {
        const char* wait;
        std::string said;
        double waitsAtLeast;  // seconds, loosely
    } cases[] = {
        {"0",
         "vantorel: LPT1 = " + destination +
             ": No such file or directory\n"
             "vantorel: LPT1 not ready; 0 of 2 labels printed\n",
         0},
        {"1",
         "vantorel: LPT1 = " + destination +
             ": No such file or directory; waiting\n"
             "vantorel: LPT1 still not ready after 1 second; 0 of 2 labels printed\n",
         0.9},
        {"0.0000001",
         "vantorel: LPT1 = " + destination +
             ": No such file or directory; waiting\n"
             "vantorel: LPT1 still not ready after 0.0000001 seconds; 0 of 2 labels printed\n",
         0},
    };
    // A wait of 0 tries once and does not speak of waiting. A tiny wait does, and is written back
    // as the decimal 0.0000001 and not in the 1e-07 form; one second is in the singular.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        // steady_clock, because a change of the system time must not alter the measured wait. The
        // bound of 0.9 leaves room below the full second, and there is no upper bound, so a slow
        // machine does not fail the test.
        const auto start = std::chrono::steady_clock::now();
        // Quiet or not, the printer's trouble is told.
        Outcome r = RunVantorel({"print", "-q", "-n", "2", "--wait", c.wait, file});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.said);
        // The destination's missing folder must not be made by the attempts to open it.
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_GE(took.count(), c.waitsAtLeast);
    }
}

TEST_F(PrintCommand, NamesADestinationWithControlsEscaped) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    // The name holds a real ESC character, as part of a terminal sequence. The expected text below
    // has a backslash and the digits 033 in its place, inside $'...'.
    EnvVar lpt1("VANTOREL_LPT1", Path("gone\x1B[2J/printer.prn"));
    Outcome r = RunVantorel({"print", "--wait", "0", file});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "vantorel: LPT1 = $'" + Path("gone\\033[2J/printer.prn") +
                         "': No such file or directory\n"
                         "vantorel: LPT1 not ready; 0 of 1 label printed\n");
}

TEST_F(PrintCommand, PrintsOnceThePrinterComesBackWithinTheWait) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string destination = Path("later/printer.prn");
    EnvVar lpt1("VANTOREL_LPT1", destination);
    // The folder appears after 300 ms, well after the first attempt has failed and far within the
    // 20 seconds of the wait, which is a limit and not a fixed delay.
    std::thread comesBack([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fs::create_directory(dir / "later");
    });
    Outcome r = RunVantorel({"print", "--wait", "20", "-n", "2", file});
    // Joined before the checks, since the thread uses the fixture's folder and a thread still
    // joinable at the end of the scope would end the program.
    comesBack.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vantorel: LPT1 = " + destination + ": No such file or directory; waiting\n" +
                         EndLine(2, destination));
    // Equal to one screen print of 2 copies, so the failed attempts have left nothing behind and
    // nothing was sent twice.
    EXPECT_EQ(dir.Read("later/printer.prn"), ScreenBytes(ann, 2, printing::Across::One));
}

TEST_F(PrintCommand, APrintingCommandThatFailsIsToldWithItsReason) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    // cat takes all the bytes before the command fails, so the data is complete and only the exit
    // status tells of the trouble. What it writes to its error stream becomes the reason in the
    // message.
    const std::string command = "|cat > " + Path("got.prn") + "; echo jammed >&2; exit 3";
    EnvVar lpt1("VANTOREL_LPT1", command);
    Outcome r = RunVantorel({"print", file});
    // Status 1 and no talk of waiting: a command that has ended with a fault is not a printer that
    // may become ready, which would give 3.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantorel: LPT1 = " + command + ": the command ended with exit status 3: jammed\n");
    EXPECT_EQ(dir.Read("got.prn"), ScreenBytes(ann, 1, printing::Across::One));
}

TEST_F(PrintCommand, TheRestOfARefusedWriteGoesFirstWhenThePrinterIsBack) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string expected = ScreenBytes(ann, 1, printing::Across::Two);
    // Gives the port a destination to be named in the messages; the bytes go to the fake printer
    // whose ports are passed to the run.
    EnvVar lpt1("VANTOREL_LPT1", "test printer");
    prn::FakePrinter fake;
    // The first write (the label's block) takes two bytes and is refused; the printer is out of
    // paper then, and ready again at the next look.
    fake.refusedWrites = {1};
    // Two bytes of the refused write have reached the paper. The command has to remember that and
    // go on with the third.
    fake.refusedTakes = 2;
    // Ready lets the first write start, OutOfPaper is the answer after the refusal and brings the
    // waiting message, and the second Ready lets the rest go out.
    fake.statuses = {prn::PrinterState::Ready, prn::PrinterState::OutOfPaper,
                     prn::PrinterState::Ready};
    prn::FakePrinterScope scope(fake, {"test printer", ""});
    Outcome r = RunVantorel({"print", "-2", file}, &scope.Ports());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vantorel: LPT1 = test printer: out of paper; waiting\n" +
                         EndLineOn(1, "test printer"));
    // Sending the whole block again would print its first two bytes twice, and going on with the
    // next block would lose the rest of this one; either would differ here.
    EXPECT_EQ(fake.output, expected);
    // The interruption does not split the print: it is finished once, as a single job.
    EXPECT_EQ(fake.finishes, 1);
}

}  // namespace

// A destination without a status that refuses writes is a printer that is not ready; a
// printing command that has ended is final. Nothing that was not written counts as printed.
TEST_F(PrintCommand, FailedWritesAreNeverCountedAsPrinted) {
    struct stat st {};
    // /dev/full is a device that opens like any other and fails each write for lack of space.
    // Systems without it skip the test, the commands further down included.
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    const std::string file = WriteLabel("ANN.LBL", ann);
    {
        // The inner braces end this setting before the commands below put their own in its place.
        EnvVar lpt1("VANTOREL_LPT1", "/dev/full");
        Outcome r = RunVantorel({"print", "-n", "3000", "--wait", "0", file});
        EXPECT_EQ(r.status, 3);
        // Some bytes may have been handed over before the error showed, but as none was written
        // the count has to stay at 0.
        EXPECT_EQ(r.err,
                  "vantorel: LPT1 = /dev/full: No space left on device\n"
                  "vantorel: LPT1 not ready; 0 of 3000 labels printed\n");
    }
    // The command reads a few bytes and ends: no wait (a second start would be a second job),
    // how it ended, then how many labels went whole.
    struct Case {
        std::string command, said;
    } cases[] = {
        {"|head -c 10 >/dev/null; echo jammed >&2; exit 4",
         "the command ended with exit status 4: jammed"},
        {"|head -c 10 >/dev/null", "the command has ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EnvVar lpt1("VANTOREL_LPT1", c.command);
        // The text of one label alone is 29 characters, so 30000 copies are at least 870,000
        // bytes, more than a pipe usually buffers. Some write therefore meets the closed end after
        // head has taken its 10 bytes.
        Outcome r = RunVantorel({"print", "-n", "30000", "--wait", "30", file});
        // Status 1 although 30 seconds of waiting are allowed: an ended command is final, where
        // the device above was merely not ready.
        EXPECT_EQ(r.status, 1);
        const std::string first = "vantorel: LPT1 = " + c.command + ": " + c.said + "\n";
        ASSERT_EQ(r.err.substr(0, first.size()), first) << r.err;
        long printed = -1;
        char rest[64] = {};
        // How many labels went whole depends on the pipe's buffer and on timing, so the number is
        // read out and checked by its range alone. At most 63 characters go into rest, which
        // leaves room for the closing NUL.
        ASSERT_EQ(std::sscanf(r.err.c_str() + first.size(),
                              "vantorel: %ld of 30000 labels %63[^\n]", &printed, rest),
                  2)
            << r.err;
        EXPECT_STREQ(rest, "printed");
        EXPECT_GE(printed, 0);
        // Strictly less, since the command ended before it could take all the labels.
        EXPECT_LT(printed, 30000);
    }
}

// An output file that refuses the printer's bytes fails the run with the file's own words.
TEST_F(PrintCommand, AnOutputThatRefusesWritesFailsTheRun) {
    struct stat st {};
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    const std::string file = WriteLabel("ANN.LBL", ann);
    // The same device as an output file: here a refused write ends the run with 1, while as the
    // port's destination it counts as a printer that is not ready and gives 3.
    Outcome r = RunVantorel({"print", "-n", "3000", "-o", "/dev/full", file});
    EXPECT_EQ(r.status, 1);
    // This is the whole error text, so no closing line may claim that labels were printed.
    EXPECT_EQ(r.err, "vantorel: /dev/full: cannot be written (No space left on device)\n");
}
