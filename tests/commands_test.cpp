// The commands that work without the screen, run in-process on real files in temporary folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "app/commands.h"
#include "printing/labelprint.h"
#include "tests/printtest.h"
#include "tests/support/fakeprinter.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using labels::Label;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// The settings as the program reads them from the environment, without a settings file.
app::LoadedSettings TestSettings() {
    const app::Environment process = app::ProcessEnvironment();
    return app::LoadSettings([&process](const std::string& name) -> std::optional<std::string> {
        if (name == "VANTOREL_SETTINGS") return std::string();
        return process(name);
    });
}

// Runs a command line as main does: printing to ports, or to the ports the settings name.
Outcome RunVantorel(const std::vector<std::string>& args, prn::Ports* ports = nullptr) {
    std::ostringstream out, err;
    const app::LoadedSettings settings = TestSettings();
    std::optional<prn::Ports> own;
    if (!ports) ports = &own.emplace(settings.settings.ports);
    int status = app::RunCommand(app::ParseCommandLine(args), settings, *ports, out, err);
    return {status, out.str(), err.str()};
}

// Sets the locale for one test and puts the previous one back.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Commands : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string WriteLabel(const std::string& name, const Label& label) const {
        return dir.write(name, labels::EncodeLabel(label)).string();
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
        {{"show", "--help"}, 0, true, "Usage: vantorel show FILE..."},
        {{"-V"}, 0, true, "vantorel 2.5\n"},
        {{"bogus"}, 2, false, "vantorel: \"bogus\" is not a command or LPT1/LPT2"},
        {{"import", "--bogus", "a.csv"}, 2, false, "vantorel import: "},
        {{"print", "-n"}, 2, false, "vantorel print: "},
        {{}, 25, false,
         "vantorel: the full-screen program needs a terminal (try vantorel --help)\n"},
    };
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
        if (!locale.ok()) GTEST_SKIP() << "no locale " << c.locale;
        Outcome r = RunVantorel({"show", file});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Commands, ShowSeveralNamesEachAndGoesOnPastAFileThatIsNoLabel) {
    std::string a = WriteLabel("A.LBL", {"Ann", "1 A St", "", ""});
    std::string broken = dir.write("BROKEN.LBL", "only ten!!").string();
    std::string b = WriteLabel("B.LBL", {"Bob", "", "", "Zip"});
    Outcome r = RunVantorel({"show", a, broken, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "==> " + a + " <==\nAnn\n1 A St\n\n\n\n==> " + b + " <==\nBob\n\n\nZip\n");
    EXPECT_EQ(r.err, "vantorel: " + broken + ": not a label file (10 bytes, a label file has 164)\n");
}

TEST_F(Commands, FilesThatAreNoLabelsAreNamedWithTheirFault) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name != "MISSING.LBL" && c.name != "FOLDER.LBL") dir.write(c.name, c.bytes);
        auto read = app::ReadLabelForCommand(Path(c.name));
        if (c.message.empty()) {
            ASSERT_TRUE(std::holds_alternative<Label>(read));
            EXPECT_EQ(std::get<Label>(read).name, "First");
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(read));
            EXPECT_EQ(std::get<std::string>(read), Path(c.name) + c.message);
        }
    }
}

TEST_F(Commands, ExportQuotesWhereNeededInUtf8WithCrLf) {
    // 0x81 u-umlaut and 0xE1 sharp s in CP437.
    std::string a = WriteLabel("A.LBL", {"Smith, Ann", "say \"hi\"", " lead", "Gr\x81\xE1" "e"});
    std::string b = WriteLabel("B.LBL", {"Bob", "", "", ""});
    const std::string expected = "file,line1,line2,line3,line4\r\n" + a +
                                 ",\"Smith, Ann\",\"say \"\"hi\"\"\",\" lead\",Gr\xC3\xBC\xC3\x9F" "e\r\n" +
                                 b + ",Bob,,,\r\n";
    Outcome r = RunVantorel({"export", a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    r = RunVantorel({"export", "-o", Path("out.csv"), a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("out.csv"), expected);

    // One file that is no label, and nothing is written.
    std::string broken = dir.write("C.LBL", "x").string();
    r = RunVantorel({"export", "-o", Path("new.csv"), a, broken});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: " + broken + ": not a label file (1 bytes, a label file has 164)\n");
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
}

TEST_F(Commands, ImportNamesFilesFromLineOneOrTheFileColumnAroundNamesTaken) {
    fs::create_directory(dir / "out");
    const std::string jones = labels::EncodeLabel({"old Jones", "", "", ""});
    dir.write("out/JONES.LBL", jones);
    dir.write("in/names.csv",
              "name,street\r\nAnn Smith,1 A St\r\nAnn Smith,2 B St\r\n!!!,x\r\n\r\nJones,y\r\n");
    Outcome r = RunVantorel({"import", "-d", Path("out"), Path("in/names.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 labels written to " + Path("out") + "\n");
    EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"ANNSMITH.LBL", "ANNSMIT1.LBL",
                                                            "LABEL.LBL", "JONES.LBL", "JONES1.LBL"}));
    EXPECT_EQ(dir.read("out/ANNSMIT1.LBL"), labels::EncodeLabel({"Ann Smith", "2 B St", "", ""}));
    EXPECT_EQ(dir.read("out/JONES.LBL"), jones);

    // A file column names them; two rows of one name and a name on disk in small letters.
    dir.write("out2/smith.lbl", jones);
    dir.write("in/files.csv", "file,line1\nC:\\OLD\\Smith.LBL,Ann\nold/smith.lbl,Bob\nx.lbl,Cy\n");
    r = RunVantorel({"import", "--dir", Path("out2"), Path("in/files.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 labels written to " + Path("out2") + "\n");
    EXPECT_EQ(NamesIn(dir / "out2"),
              (std::set<std::string>{"smith.lbl", "SMITH1.LBL", "SMITH2.LBL", "X.LBL"}));
    EXPECT_EQ(dir.read("out2/smith.lbl"), jones);
}

TEST_F(Commands, ImportReplacesFilesOnlyWithForceAndWritesThroughLinks) {
    const std::string old = labels::EncodeLabel({"old", "", "", ""});
    dir.write("out/smith.lbl", old);
    dir.write("elsewhere/real.lbl", old);
    fs::create_symlink("../elsewhere/real.lbl", dir / "out/JONES.LBL");
    chmod(Path("out/smith.lbl").c_str(), 0640);
    dir.write("list.csv", "file,line1\nSMITH,New Smith\njones,New Jones\n");

    Outcome r = RunVantorel({"import", "-d", Path("out"), "--force", Path("list.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"smith.lbl", "JONES.LBL"}));
    EXPECT_EQ(dir.read("out/smith.lbl"), labels::EncodeLabel({"New Smith", "", "", ""}));
    EXPECT_EQ(fs::status(dir / "out/smith.lbl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(dir / "out/JONES.LBL"));
    EXPECT_EQ(dir.read("elsewhere/real.lbl"), labels::EncodeLabel({"New Jones", "", "", ""}));
}

TEST_F(Commands, ImportWritesNothingWhenARowOrATargetIsUnusable) {
    const std::string header = "line1,line2\n";
    struct Case {
        std::string csv;
        std::vector<std::string> options;
        std::string message;  // after "vantorel: " and the csv file's path
    } cases[] = {
        {header + "Ann,x\n" + std::string(41, 'B') + ",y\n", {},
         ":3: line 1 has 41 characters, at most 40 fit"},
        {header + "Ann,x\n\nEuro \xE2\x82\xAC,y\n", {},
         ":4: line 1: \"\xE2\x82\xAC\" has no character in the label set"},
        {header + "Ann,\"x\n", {}, ":2: "},
        {"copies,line1\nlots,Ann\n", {"--line1", "{Name}"}, ":2: line 1: no column \"Name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir out;
        std::string csv = dir.write("list.csv", c.csv).string();
        std::vector<std::string> args = {"import", "-d", out.path().string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(csv);
        Outcome r = RunVantorel(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vantorel: " + csv + c.message, 0), 0u) << r.err;
        EXPECT_TRUE(NamesIn(out.path()).empty());
    }

    // Names that are no regular files are refused before anything is written.
    std::string csv = dir.write("list.csv", "file,line1\nA,Ann\nB,Bob\n").string();
    fs::create_directories(dir / "out/B.LBL");
    Outcome r = RunVantorel({"import", "-d", Path("out"), "--force", csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: " + Path("out") + "/B.LBL: cannot be written (Is a directory)\n");
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{"B.LBL"});
    fs::remove(dir / "out/B.LBL");
    ASSERT_EQ(mkfifo(Path("out/B.LBL").c_str(), 0600), 0);
    r = RunVantorel({"import", "-d", Path("out"), "--force", csv});
    EXPECT_EQ(r.err, "vantorel: " + Path("out") + "/B.LBL: cannot be written (Invalid argument)\n");
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{"B.LBL"});

    r = RunVantorel({"import", "-d", Path("nowhere"), csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: " + Path("nowhere") + ": cannot be read (No such file or directory)\n");
}

TEST_F(Commands, ExportThenImportGivesBackTheSameFiles) {
    // Every byte from 1 to 255 in some line, quotes, separators, spaces at the ends, full lines.
    std::vector<Label> labels;
    for (int start = 1; start < 256; start += 40) {
        std::string bytes;
        for (int b = start; b < start + 40 && b < 256; ++b) bytes += static_cast<char>(b);
        labels.push_back({bytes, " padded ", "", std::string(40, 'x')});
    }
    labels.push_back({"", "", "", ""});
    labels.push_back({"Lee, \"Ann\"", "a;b\tc", "  ", "end "});
    std::vector<std::string> args = {"export", "-o", Path("all.csv")};
    for (std::size_t i = 0; i < labels.size(); ++i)
        args.push_back(WriteLabel("in/L" + std::to_string(i) + ".LBL", labels[i]));
    ASSERT_EQ(RunVantorel(args).status, 0);

    fs::create_directory(dir / "back");
    Outcome r = RunVantorel({"import", "-d", Path("back"), Path("all.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NamesIn(dir / "back"), NamesIn(dir / "in"));
    for (const auto& name : NamesIn(dir / "in")) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dir.read("back/" + name), dir.read("in/" + name));
    }
}

// The jobs as "line1*copies" in order, or the problems, for comparing whole results.
std::string Describe(const app::PrintJobs& jobs) {
    std::string text;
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
    std::string list = dir.write("list.CSV", "line1,line2,copies\nBob,x,3\n\nCy,y,\n").string();
    std::string names = dir.write("names.csv", "First;Last\nEve;Fox\n").string();
    std::string broken = dir.write("BAD.LBL", "no").string();
    std::string badList =
        dir.write("bad.csv", "line1,copies\nAnn,0\nBob,2\n" + std::string(41, 'x') + ",1\n").string();
    std::string csvNamedLbl = dir.write("list.lbl", "line1\nAnn\n").string();
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{ann, list, dee}, "Ann*1 Bob*3 Cy*1 Dee*1 "},
        {{"-n", "2", list, ann, ann}, "Bob*3 Cy*2 Ann*2 Ann*2 "},
        {{"--delimiter", ";", "--line1", "{Last}, {first}", names}, "Fox, Eve*1 "},
        {{ann, broken, badList, dir.path().string()},
         "! " + broken + ": not a label file (2 bytes, a label file has 164)\n" +
             "! " + badList + ":2: copies \"0\" is not a number from 1 to 32767\n" +
             "! " + badList + ":4: line 1 has 41 characters, at most 40 fit\n" +
             "! " + dir.path().string() + ": cannot be read (Is a directory)\n"},
        {{csvNamedLbl}, "! " + csvNamedLbl + ": not a label file (10 bytes, a label file has 164)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"print"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        app::Command command = app::ParseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<app::Print>(command));
        EXPECT_EQ(Describe(app::CollectPrintJobs(std::get<app::Print>(command))), c.expected);
    }

    // An unusable file among usable ones: reported, and nothing is printed.
    PrinterFile printer;
    Outcome r = RunVantorel({"print", ann, broken}, &printer.ports());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantorel: " + broken + ": not a label file (2 bytes, a label file has 164)\n");
    EXPECT_EQ(printer.bytes(), "");
}

// What the full screen's label printing sends for copies of label on stock: "Yes", the copies,
// a key at the printer prompt, then "No" to more labels.
std::string ScreenBytes(const Label& label, long copies, printing::Stock stock) {
    prn::FakePrinter printer;
    prn::FakePrinterScope scope(printer);
    con::ScriptBackend script;
    script.key(con::key::Enter).type(std::to_string(copies) + "\r").type(" ");
    script.key(con::key::Down).key(con::key::Enter);
    EXPECT_TRUE(
        RunDialog(script, [&] { printing::PrintLabels(scope.ports(), {label, ""}, prn::Port::Lpt1, stock); }));
    return printer.output;
}

std::string ScreenBytes(const std::vector<std::pair<Label, long>>& jobs, printing::Stock stock) {
    std::string bytes;
    for (const auto& [label, copies] : jobs) bytes += ScreenBytes(label, copies, stock);
    return bytes;
}

class PrintCommand : public Commands {
protected:
    // The closing line of a print to a file (the fixture's printer file when empty).
    std::string EndLine(long labels, std::string file = {}) const {
        if (file.empty()) file = printer.path();
        return std::to_string(labels) + (labels == 1 ? " label" : " labels") + " printed to " +
               file + "\n";
    }
    // The closing line of a print to another destination.
    static std::string EndLineOn(long labels, const std::string& destination) {
        return std::to_string(labels) + (labels == 1 ? " label" : " labels") +
               " printed on LPT1 (" + destination + ")\n";
    }
    const Label ann{"Ann Smith", "1 Main St", "Springfield", ""};
    const Label jo{"Jo", "22 Long Avenue, Apartment 1234567890 Ab", "", "USA"};
    PrinterFile printer;
};

TEST_F(PrintCommand, SendsTheFullScreensBytesForEveryFileInTurn) {
    const std::string annFile = WriteLabel("ANN.LBL", ann);
    const std::string joFile = WriteLabel("jo.lbl", jo);
    const std::string list =
        dir.write("list.csv", "line1,line2,copies\r\nBo,x,3\r\nCy,\"y, z\",\r\n").string();
    const Label bo{"Bo", "x", "", ""}, cy{"Cy", "y, z", "", ""};
    using printing::Stock;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<Label, long>> jobs;
        Stock stock;
    } cases[] = {
        {{"-n", "3", annFile}, {{ann, 3}}, Stock::OneUp},
        {{"-2", "-n", "5", joFile}, {{jo, 5}}, Stock::TwoUp},
        {{"-2", "-n", "4", joFile}, {{jo, 4}}, Stock::TwoUp},
        {{"-2", annFile}, {{ann, 1}}, Stock::TwoUp},
        {{"-n", "2", "-2", joFile, list, annFile},
         {{jo, 2}, {bo, 3}, {cy, 2}, {ann, 2}},
         Stock::TwoUp},
        {{list}, {{bo, 3}, {cy, 1}}, Stock::OneUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string expected = ScreenBytes(c.jobs, c.stock);
        std::vector<std::string> args = {"print"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PrinterFile own;
        Outcome r = RunVantorel(args, &own.ports());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(own.bytes(), expected);
        long labels = 0;
        for (const auto& job : c.jobs) labels += job.second;
        EXPECT_EQ(r.err, EndLine(labels, own.path()));
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PrintCommand, ProgressOnlyOnATerminalAndQuietSaysNothing) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string expected = ScreenBytes(ann, 3, printing::Stock::OneUp);
    std::ostringstream out, err;
    const app::Command threeCopies = app::ParseCommandLine({"print", "-n", "3", file});
    EXPECT_EQ(app::RunCommand(threeCopies, {}, printer.ports(), out, err, true), 0);
    // The count of the first label at once, then the line cleared away before the end line.
    const std::string first = "\rprinting label 1 of 3";
    EXPECT_EQ(err.str().rfind(first, 0), 0u) << err.str();
    const std::string cleared = "\r" + std::string(first.size() - 1, ' ') + "\r" + EndLine(3);
    ASSERT_GE(err.str().size(), cleared.size());
    EXPECT_EQ(err.str().substr(err.str().size() - cleared.size()), cleared);
    EXPECT_EQ(printer.bytes(), expected);

    for (bool terminal : {false, true}) {
        std::ostringstream quietOut, quietErr;
        EXPECT_EQ(app::RunCommand(app::ParseCommandLine({"print", "-q", "-n", "3", file}), {},
                                  printer.ports(), quietOut, quietErr, terminal),
                  0);
        EXPECT_EQ(quietErr.str(), "");
    }
    EXPECT_EQ(printer.bytes(), expected + expected + expected);
}

TEST_F(PrintCommand, GivesUpOnAPrinterThatStaysNotReady) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string destination = Path("missing/printer.prn");
    EnvVar lpt1("VANTOREL_LPT1", destination);
    struct Case {
        const char* wait;
        std::string said;
        double waitsAtLeast;  // seconds, loosely
    } cases[] = {
        {"0", "vantorel: LPT1 = " + destination + ": No such file or directory\n"
              "vantorel: LPT1 not ready; 0 of 2 labels printed\n",
         0},
        {"1", "vantorel: LPT1 = " + destination + ": No such file or directory; waiting\n"
              "vantorel: LPT1 still not ready after 1 second; 0 of 2 labels printed\n",
         0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        const auto start = std::chrono::steady_clock::now();
        // Quiet or not, the printer's trouble is told.
        Outcome r = RunVantorel({"print", "-q", "-n", "2", "--wait", c.wait, file});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.said);
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_GE(took.count(), c.waitsAtLeast);
    }
}

TEST_F(PrintCommand, PrintsOnceThePrinterComesBackWithinTheWait) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string destination = Path("later/printer.prn");
    EnvVar lpt1("VANTOREL_LPT1", destination);
    std::thread comesBack([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fs::create_directory(dir / "later");
    });
    Outcome r = RunVantorel({"print", "--wait", "20", "-n", "2", file});
    comesBack.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vantorel: LPT1 = " + destination + ": No such file or directory; waiting\n" +
                         EndLine(2, destination));
    EXPECT_EQ(dir.read("later/printer.prn"), ScreenBytes(ann, 2, printing::Stock::OneUp));
}

TEST_F(PrintCommand, APrintingCommandThatFailsIsToldWithItsReason) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string command = "|cat > " + Path("got.prn") + "; echo jammed >&2; exit 3";
    EnvVar lpt1("VANTOREL_LPT1", command);
    Outcome r = RunVantorel({"print", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantorel: LPT1 = " + command + ": the command ended with exit status 3: jammed\n");
    EXPECT_EQ(dir.read("got.prn"), ScreenBytes(ann, 1, printing::Stock::OneUp));
}

TEST_F(PrintCommand, TheRestOfARefusedWriteGoesFirstWhenThePrinterIsBack) {
    const std::string file = WriteLabel("ANN.LBL", ann);
    const std::string expected = ScreenBytes(ann, 1, printing::Stock::TwoUp);
    EnvVar lpt1("VANTOREL_LPT1", "test printer");
    prn::FakePrinter fake;
    // The third write takes two bytes and is refused; the printer is out of paper then, and
    // ready again at the next look.
    fake.refusedWrites = {3};
    fake.refusedTakes = 2;
    fake.statuses = {prn::kReady, prn::kReady, prn::kReady, prn::kPaperOut, prn::kReady};
    prn::FakePrinterScope scope(fake, {"test printer", ""});
    Outcome r = RunVantorel({"print", "-2", file}, &scope.ports());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vantorel: LPT1 = test printer: out of paper; waiting\n" + EndLineOn(1, "test printer"));
    EXPECT_EQ(fake.output, expected);
    EXPECT_EQ(fake.finishes, 1);
}

}  // namespace

// A destination without a status that refuses writes is a printer that is not ready; a
// printing command that has ended is final. Nothing that was not written counts as printed.
TEST_F(PrintCommand, FailedWritesAreNeverCountedAsPrinted) {
    struct stat st {};
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    const std::string file = WriteLabel("ANN.LBL", ann);
    {
        EnvVar lpt1("VANTOREL_LPT1", "/dev/full");
        Outcome r = RunVantorel({"print", "-n", "3000", "--wait", "0", file});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "vantorel: LPT1 = /dev/full: No space left on device\n"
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
        Outcome r = RunVantorel({"print", "-n", "30000", "--wait", "30", file});
        EXPECT_EQ(r.status, 1);
        const std::string first = "vantorel: LPT1 = " + c.command + ": " + c.said + "\n";
        ASSERT_EQ(r.err.substr(0, first.size()), first) << r.err;
        long printed = -1;
        char rest[64] = {};
        ASSERT_EQ(std::sscanf(r.err.c_str() + first.size(), "vantorel: %ld of 30000 labels %63[^\n]",
                              &printed, rest),
                  2)
            << r.err;
        EXPECT_STREQ(rest, "printed");
        EXPECT_GE(printed, 0);
        EXPECT_LT(printed, 30000);
    }
}
