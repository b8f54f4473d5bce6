// print, show and sheets on sheet and roll stock, run in-process on real files; the PDFs are read
// back with poppler-utils.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "labels/labelfile.h"
#include "pages/layout.h"
#include "pages/render.h"
#include "pages/stock.h"
#include "printing/pagejob.h"
#include "tests/printtest.h"
#include "tests/support/localescope.h"
#include "tests/support/poppler.h"
#include "tests/support/tempdir.h"

namespace {

// What one command run left behind. The status starts at -1, so a result that was never filled in
// does not pass for a clean exit of 0.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class PageCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test reaches Run with ports
        // still empty.
        if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
        if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "no poppler-utils";
        // The user's templates file is looked for in the test's own folder.
        const std::string config = (dir / "config").string();
        // The lambda holds its own copy of config, because context outlives this function. Every
        // other variable reads as unset, so the environment of the person running the tests cannot
        // change a result.
        context.env = [config](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_CONFIG_HOME") return config;
            return std::nullopt;
        };
        SetPort(Path("LPT1.PRN"));
    }

    // LPT1 prints to destination from here on.
    void SetPort(const std::string& destination) {
        ports.emplace(prn::PerPort<std::string>{destination, ""});
    }

    // Parses and runs a command line as the program would, but with string streams for output.
    // SetPort must have been called first, since ports is dereferenced without a check.
    Outcome Run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        int status = app::RunCommand(app::ParseCommandLine(args), *ports, files, out, err, context);
        return {status, out.str(), err.str()};
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // A list of count rows: N000 / S000 Street / T000, and a copies column.
    std::string List(int count, const std::map<int, int>& copies = {}) {
        // The first line names the columns, and the rows below must keep to that order.
        std::string csv = "name,street,town,copies\n";
        for (int i = 0; i < count; ++i) {
            // A row such as "N000,S000 Street,T000,1" takes 24 characters with its line end, so 64
            // leaves room for larger numbers and copy counts.
            char row[64];
            auto c = copies.find(i);
            // A row that is not in the map gets one copy: with {{1, 3}}, row 1 is written with 3
            // and the others with 1.
            std::snprintf(row, sizeof row, "N%03d,S%03d Street,T%03d,%d\n", i, i, i,
                          c == copies.end() ? 1 : c->second);
            csv += row;
        }
        // The file name is fixed, so a test works with one list at a time.
        return dir.Write("list.csv", csv).string();
    }

    TempDir dir;
    app::CommandContext context;
    // Optional because Ports is built from a destination, and that is known only once the folder
    // exists.
    std::optional<prn::Ports> ports;
    dos::Files files;
};

// The inner quotes are part of the argument itself, not of any shell syntax.
const char* const kL7160 = "sheet:\"Avery L7160\"";

// The cells of the built-in L7160, in points from the page's top left.
std::vector<pages::Rect> L7160Cells() {
    const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
    auto layout = pages::PageLayout::Make(*set.Find("Avery L7160"), {});
    return layout.Value().Cells();
}

// L7160 as the commands find it: the template database's where that is installed.
pages::Template CommandSheet() {
    return printing::TemplateOf(pages::ParseStock(kL7160).Value(), "").Value();
}

// The half point on each side allows for rounding in the coordinates read back. dx and dy move the
// cell, not the word, and are in points.
bool Inside(const PdfWord& w, const pages::Rect& r, double dx = 0, double dy = 0) {
    return w.xMin >= r.x + dx - 0.5 && w.xMax <= r.x + dx + r.width + 0.5 &&
           w.yMin >= r.y + dy - 0.5 && w.yMax <= r.y + dy + r.height + 0.5;
}

// Where each word is: its page and the cell that holds it (-1: none).
std::map<std::string, std::vector<std::pair<int, int>>> CellsOfWords(const std::string& pdf,
                                                                     double dx = 0, double dy = 0) {
    const auto cells = L7160Cells();
    std::map<std::string, std::vector<std::pair<int, int>>> found;
    for (const PdfWord& w : PdfWords(pdf)) {
        int cell = -1;
        // The search does not stop at a hit, so if two cells held a word the later one would
        // count. Cell numbers start at 0.
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (Inside(w, cells[i], dx, dy)) cell = static_cast<int>(i);
        // A text that occurs several times collects one entry for each place, in the order the
        // words were read. That is how the copies of a label show up.
        found[w.text].push_back({w.page, cell});
    }
    return found;
}

// Row 1 has 3 copies and the other 24 rows have one, which makes 27 labels: 21 fill the first
// sheet and 6 go on the second.
TEST_F(PageCommands, AListOnASheetFillsTheCellsInOrderCopiesSideBySide) {
    const std::string list = List(25, {{1, 3}});  // 27 labels: two sheets
    const Outcome r = Run({"print", "--stock", kL7160, "-o", Path("out.pdf"), list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vantorel: 27 labels on 2 pages written to " + Path("out.pdf") + "\n");
    EXPECT_EQ(PdfInfo(Path("out.pdf"), "Pages"), "2");
    // Only the first 22 characters are compared, up to the opening bracket, so the paper name that
    // pdfinfo adds after it does not matter.
    EXPECT_EQ(PdfInfo(Path("out.pdf"), "Page size").substr(0, 22), "595.276 x 841.89 pts (");
    auto words = CellsOfWords(Path("out.pdf"));
    using Where = std::vector<std::pair<int, int>>;
    EXPECT_EQ(words["N000"], (Where{{0, 0}}));
    EXPECT_EQ(words["N001"], (Where{{0, 1}, {0, 2}, {0, 3}}));  // its three copies
    EXPECT_EQ(words["N002"], (Where{{0, 4}}));
    // From row 2 on, a row's label lies two places after its number because of the extra copies.
    // Row 20 is at 22, and 22 - 21 gives cell 1 of the second page; row 24 is at 26, which gives
    // cell 5.
    EXPECT_EQ(words["T020"], (Where{{1, 1}}));  // label 23 is the second of page 2
    EXPECT_EQ(words["N024"], (Where{{1, 5}}));
}

// --first counts cells from 1, so 20 means index 19, and the two labels take the last two cells of
// the 21. The offset is in millimetres, and a negative second number moves the labels up.
TEST_F(PageCommands, FirstAndOffsetMoveTheLabels) {
    const std::string list = List(2);
    ASSERT_EQ(Run({"print", "--stock", kL7160, "--first", "20", "--offset", "2,-3", "-o",
                   Path("moved.pdf"), list})
                  .status,
              0);
    const double mm = pages::kPointsPerMm;
    // The cells are moved by the same offset before the words are looked up in them.
    auto words = CellsOfWords(Path("moved.pdf"), 2 * mm, -3 * mm);
    using Where = std::vector<std::pair<int, int>>;
    EXPECT_EQ(words["N000"], (Where{{0, 19}}));
    EXPECT_EQ(words["N001"], (Where{{0, 20}}));
}

TEST_F(PageCommands, TheStockComesFromTheCommandLineThenThePortThenTheSettings) {
    const std::string list = List(3);
    context.settings.stockKind = "roll:89x28";
    ASSERT_EQ(Run({"print", "-q", "-o", Path("roll.pdf"), list}).status, 0);
    EXPECT_EQ(PdfInfo(Path("roll.pdf"), "Pages"), "3");  // a page per label
    EXPECT_EQ(PdfInfo(Path("roll.pdf"), "Page size"), "252.283 x 79.3701 pts");
    context.settings.portStocks[prn::Port::Lpt1] = kL7160;
    ASSERT_EQ(Run({"print", "-q", "-o", Path("sheet.pdf"), list}).status, 0);
    EXPECT_EQ(PdfInfo(Path("sheet.pdf"), "Pages"), "1");
    // LPT2 has no stock of its own: stock.kind.
    ASSERT_EQ(Run({"print", "-q", "-p", "LPT2", "-o", Path("two.pdf"), list}).status, 0);
    EXPECT_EQ(PdfInfo(Path("two.pdf"), "Pages"), "3");
    // --stock continuous writes the printer's text.
    ASSERT_EQ(Run({"print", "-q", "--stock", "continuous", "-o", Path("text.prn"), list}).status,
              0);
    EXPECT_EQ(dir.Read("text.prn").substr(0, 6), "N000\r\n");
}

TEST_F(PageCommands, UsageErrorsOnEitherStock) {
    const std::string list = List(2);
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the start of the first line
    } cases[] = {
        {{"print", "--stock", kL7160, "-2", list}, "vantorel: -2 is for continuous stock"},
        {{"print", "--stock", kL7160, "--first", "22", list}, "vantorel: --first: "},
        {{"print", "--stock", "sheet:Avery L716O", list},
         "vantorel: --stock: unknown sheet \"Avery L716O\"; the closest are Avery L7160"},
        {{"print", "-o", "x.pdf", list}, "vantorel: -o x.pdf is for sheet and roll stock"},
        {{"print", "--outline", "-o", "x.prn", list},
         "vantorel: --outline is for sheet and roll stock"},
        {{"print", "--stock", kL7160, "--format", "svg", list},
         "vantorel: SVG and PNG pages go to files"},
        {{"show", "-o", "x.png", list}, "vantorel: the picture is of sheet and roll stock"},
        {{"print", "--font", "DejaVu Sans Mono", "-o", "x.prn", list},
         "vantorel: --font is for sheet and roll stock"},
        {{"print", "--font-size", "10", list}, "vantorel: --font-size is for sheet and roll stock"},
        {{"print", "--align", "center", list}, "vantorel: --align is for sheet and roll stock"},
        {{"print", "--valign", "top", list}, "vantorel: --valign is for sheet and roll stock"},
        {{"print", "--stock", kL7160, "--font-size", "5.9", list},
         "vantorel: --font-size \"5.9\" is not a size from 6 to 72 points"},
        {{"show", "--stock", kL7160, "--font-size", "12pt", "-o", "x.png", list},
         "vantorel: --font-size \"12pt\" is not a size from 6 to 72 points"},
        {{"print", "--stock", kL7160, "--align", "middle", list},
         "vantorel: --align \"middle\" is not left, centre or right"},
        {{"print", "--stock", kL7160, "--valign", "centre", list},
         "vantorel: --valign \"centre\" is not top, middle or bottom"},
        // The font is checked before the list is read: this one is not there.
        {{"print", "--stock", kL7160, "--font", "DejaVu Sans Mon", Path("absent.csv")},
         "vantorel: --font \"DejaVu Sans Mon\" is not an installed font family; the closest are "
         "DejaVu Sans Mono, "},
        {{"show", "--stock", kL7160, "--font", "No Such Face", "-o", "x.png", Path("absent.csv")},
         "vantorel: --font \"No Such Face\" is not an installed font family; the closest are "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, app::kExitUsage);
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
        // One line, then where the command's help is.
        const std::string help = "Try 'vantorel " + c.args[0] + " --help' for more information.\n";
        EXPECT_EQ(r.err.find('\n'), r.err.size() - help.size() - 1) << r.err;
        EXPECT_TRUE(r.err.size() >= help.size() &&
                    r.err.compare(r.err.size() - help.size(), help.size(), help) == 0)
            << r.err;
    }
    context.outIsTerminal = true;
    for (const char* stock : {"continuous", kL7160}) {
        const Outcome r = Run({"print", "--stock", stock, "-o", "-", list});
        EXPECT_EQ(r.status, app::kExitUsage) << stock;
        EXPECT_EQ(r.out, "");
    }
}

// The text's place and size come from the command line, else from the settings' [page].
TEST_F(PageCommands, TheTextIsPlacedAsTheCommandLineOrTheSettingsSay) {
    const std::string list = List(1), pdf = Path("placed.pdf");
    const pages::Template t = CommandSheet();
    const pages::Rect cell = pages::PageLayout::Make(t, {}).Value().Cells()[0];
    const double left = cell.x + t.textBox.x, right = left + t.textBox.width;
    const double bottom = cell.y + t.textBox.y + t.textBox.height;
    auto word = [&](const std::vector<std::string>& options, const std::string& text) {
        std::vector<std::string> args = {"print", "-q", "--stock", kL7160, "-o", pdf};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(list);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const PdfWord& w : PdfWords(pdf))
            if (w.text == text) return w;
        ADD_FAILURE() << text << " not drawn";
        return PdfWord{};
    };
    EXPECT_NEAR(word({}, "N000").xMin, left, 0.5);
    context.settings.pageText = {14, pages::Align::Right, pages::VAlign::Bottom};
    const PdfWord fromSettings = word({}, "T000");
    EXPECT_NEAR(fromSettings.xMax, right, 1);
    EXPECT_NEAR(fromSettings.yMax, bottom, 1);
    EXPECT_NEAR(fromSettings.yMax - fromSettings.yMin, 14 * 1.16, 0.5);  // the line at 14 pt
    const PdfWord asked = word({"--align", "left", "--font-size", "8"}, "T000");
    EXPECT_NEAR(asked.xMin, left, 1);
    EXPECT_NEAR(asked.yMax, bottom, 1);
    EXPECT_NEAR(asked.yMax - asked.yMin, 8 * 1.16, 0.5);
    // A face the settings name that fontconfig lacks is told with its line.
    context.settings.pageFont = "No Such Face";
    context.settings.origins["page.font"] = "f.toml:2";
    const Outcome r = Run({"print", "--stock", kL7160, "-o", pdf, list});
    EXPECT_EQ(r.status, app::kExitUsage);
    EXPECT_EQ(r.err.rfind("vantorel: f.toml:2: page.font \"No Such Face\" is not an installed", 0),
              0u)
        << r.err;
}

// At a fixed size, a label whose line does not fit is the fault of its row (of its file for a
// label file), told before anything is written; the size fitted to the job never is.
TEST_F(PageCommands, ALineThatDoesNotFitAtTheFixedSizeIsTheFaultOfItsRow) {
    const std::string list = dir.Write("wide.csv",
                                       "name,street\n"
                                       "Ann,1 Main St\n"
                                       "Bob,22 Very Long Avenue Road\n")
                                 .string();
    const std::string label =
        dir.Write("WIDE.LBL", labels::EncodeLabel({"Cyril Wide-Named Person", "", "", ""}))
            .string();
    const pages::Rect& box = CommandSheet().textBox;
    char room[128];
    std::snprintf(room, sizeof room, "the labels of Avery L7160 (%g x %g mm for text) at 20 pt",
                  std::round(box.width / pages::kPointsPerMm * 10) / 10,
                  std::round(box.height / pages::kPointsPerMm * 10) / 10);
    for (const std::string command : {"print", "show"}) {
        SCOPED_TRACE(command);
        const std::string out = Path(command == "print" ? "wide.pdf" : "wide.png");
        const Outcome r = Run({command, "--stock", kL7160, "--font-size", "20", "--line1", "{name}",
                               "--line2", "{street}", "-o", out, list, label});
        EXPECT_EQ(r.status, app::kExitFailed);
        EXPECT_EQ(r.err, "vantorel: " + list +
                             ":3: line 2 \"22 Very Long Avenue Road\" does not fit " + room +
                             "\nvantorel: " + label +
                             ": line 1 \"Cyril Wide-Named Person\" does not fit " + room + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(Run({"print", "-q", "--stock", kL7160, "--line1", "{name}", "--line2", "{street}",
                   "-o", Path("fitted.pdf"), list, label})
                  .status,
              0);
    // The fitted size goes down to 6 pt; a line wider than that is the fault of its row.
    const std::string wide(90, 'W');
    const std::string wider = dir.Write("wider.csv", "name\nAnn\n" + wide + "\n").string();
    const Outcome r = Run({"print", "--stock", kL7160, "-o", Path("wider.pdf"), wider});
    EXPECT_EQ(r.status, app::kExitFailed);
    EXPECT_EQ(r.err.rfind("vantorel: " + wider + ":3: line 1 \"" + wide + "\" does not fit the " +
                              "labels of Avery L7160 (",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find(" in 6 pt or more\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("wider.pdf")));
}

// The pages are drawn as the labels come, at one size fitted to the longest line of every file
// named: a long line on the last page, or in a label file after the list, makes the first
// page's text smaller, and it fits its label.
TEST_F(PageCommands, TheFittedSizeIsTheWholeJobsFromTheFirstPage) {
    const std::string list = List(30);  // two sheets
    const std::string longLine = "Internationale Handelsgesellschaft Ostmark";
    std::string longer = dir.Read("list.csv") + longLine + ",S Street,T,1\n";
    const std::string longList = dir.Write("longer.csv", longer).string();
    const std::string label =
        dir.Write("LONG.LBL", labels::EncodeLabel({longLine, "", "", ""})).string();
    const auto heightOf = [](const std::string& pdf, const std::string& word) {
        for (const PdfWord& w : PdfWords(pdf))
            if (w.text == word) return w.yMax - w.yMin;
        return 0.0;
    };
    ASSERT_EQ(Run({"print", "-q", "--stock", kL7160, "-o", Path("short.pdf"), list}).status, 0);
    const double fullSize = heightOf(Path("short.pdf"), "N000");
    ASSERT_GT(fullSize, 0);
    struct Case {
        const char* what;
        std::vector<std::string> files;
    } cases[] = {{"the list's last row", {longList}},
                 {"a label file after the list", {list, label}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"print", "-q", "--stock", kL7160, "-o", Path("long.pdf")};
        args.insert(args.end(), c.files.begin(), c.files.end());
        ASSERT_EQ(Run(args).status, 0);
        EXPECT_LT(heightOf(Path("long.pdf"), "N000"), fullSize * 0.9);
        EXPECT_NEAR(heightOf(Path("long.pdf"), "Handelsgesellschaft"),
                    heightOf(Path("long.pdf"), "N000"), 0.5);
        auto words = CellsOfWords(Path("long.pdf"));
        ASSERT_EQ(words["Handelsgesellschaft"].size(), 1u);
        EXPECT_EQ(words["Handelsgesellschaft"][0], (std::pair<int, int>{1, 9}));
    }
}

// On a sheet a list's text is drawn as the list writes it, past 40 characters too, and show on
// that stock gives the same lines; --strict and --cut change nothing there.
TEST_F(PageCommands, AListsNamesReachTheSheetAsWritten) {
    const std::string longLine = "Internationale Handelsgesellschaft Ostmark mbH";  // 46
    const std::string list = dir.Write("names.csv",
                                       "name,street\n"
                                       "Dvo\xC5\x99\xC3\xA1k s.r.o.,\xC5\x92uvre 5\n"
                                       "Euro-Shop \xE2\x82\xAC GmbH,\xC5\x81\xC3\xB3"
                                       "d\xC5\xBA Stra\xC3\x9F\x65\n" +
                                           longLine + ",x\n")
                                 .string();
    const std::string pdf = Path("names.pdf");
    for (const char* rule : {"--keep-empty-lines", "--strict", "--cut"}) {
        SCOPED_TRACE(rule);
        const Outcome r = Run({"print", rule, "--stock", kL7160, "-o", pdf, list});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "vantorel: 3 labels on 1 page written to " + pdf + "\n");
        std::set<std::string> words;
        for (const PdfWord& w : PdfWords(pdf)) words.insert(w.text);
        for (const char* word : {"Dvo\xC5\x99\xC3\xA1k", "\xC5\x92uvre", "\xE2\x82\xAC",
                                 "\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA",
                                 "Stra\xC3\x9F\x65", "Ostmark"})
            EXPECT_TRUE(words.count(word)) << word;
    }
    LocaleScope locale("C.UTF-8");
    if (!locale.Ok()) GTEST_SKIP() << "no locale C.UTF-8";
    const Outcome shown = Run({"show", "--stock", kL7160, list});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("\nEuro-Shop \xE2\x82\xAC GmbH\n\xC5\x81\xC3\xB3"
                             "d\xC5\xBA Stra\xC3\x9F\x65\n"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("\n" + longLine + "\n"), std::string::npos);
    // On continuous stock the same list goes through the label set and its 40 places as before.
    const Outcome continuous = Run({"show", "--cut", "--stock", "continuous", list});
    EXPECT_NE(continuous.out.find("Euro-Shop EUR GmbH"), std::string::npos) << continuous.out;
    EXPECT_NE(continuous.err.find("not in the label set"), std::string::npos) << continuous.err;
}

// A character that no installed font draws is the fault of its row, before anything is written.
TEST_F(PageCommands, ACharacterNoFontDrawsIsTheFaultOfItsRow) {
    const std::string list =
        dir.Write("pua.csv", "name,street\nAnn,1 Main St\nBob,Flat \xEE\x80\x80 2\n").string();
    for (const std::string command : {"print", "show"}) {
        SCOPED_TRACE(command);
        const std::string out = Path(command == "print" ? "pua.pdf" : "pua.png");
        const Outcome r = Run({command, "--stock", kL7160, "-o", out, list});
        EXPECT_EQ(r.status, app::kExitFailed);
        EXPECT_EQ(r.err, "vantorel: " + list +
                             ":3: line 2, column 6: U+E000 is in no installed font (name a font "
                             "that has it with --font, or install a font package that has it, "
                             "such as fonts-noto-core)\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(PageCommands, ThePortsFileIsReplacedWholeAndACommandGetsTheBytes) {
    const std::string list = List(2);
    // Gives the port's file some earlier content, so that the PDF header at its very start shows
    // that the pages were not added after it.
    dir.Write("LPT1.PRN", "an older print run");
    Outcome r = Run({"print", "--stock", kL7160, list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vantorel: 2 labels on 1 page printed on LPT1 (" + Path("LPT1.PRN") + ")\n");
    EXPECT_EQ(dir.Read("LPT1.PRN").substr(0, 5), "%PDF-");
    EXPECT_EQ(PdfInfo(Path("LPT1.PRN"), "Pages"), "1");

    // A leading bar makes the destination a command that reads the pages from its input. The
    // single quotes keep the path in one piece for the shell.
    SetPort("|cat > '" + Path("piped.ps") + "'");
    r = Run({"print", "-q", "--stock", "roll:89x28", "--format", "ps", list});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file is read as soon as Run returns, so the command must have finished by then.
    EXPECT_EQ(dir.Read("piped.ps").substr(0, 4), "%!PS");

    r = Run({"print", "-q", "--stock", kL7160, "-o", "-", list});
    EXPECT_EQ(r.out.substr(0, 5), "%PDF-");
}

// Pages given up once they have begun to go out send nothing: -o's file and the port's file
// keep their old contents, and the fault is told.
TEST_F(PageCommands, PagesGivenUpMidwayLeaveTheFileAsItWas) {
    for (const std::string& output : {Path("out.pdf"), std::string()}) {
        SCOPED_TRACE(output);
        const std::string file = output.empty() ? "LPT1.PRN" : "out.pdf";
        dir.Write(file, "old");
        std::string err;
        EXPECT_EQ(PagesGivenUpMidway(*ports, files, output, err), app::kExitFailed);
        EXPECT_EQ(err, "vantorel: list.csv: no longer reads as it did\n");
        EXPECT_EQ(dir.Read(file), "old");
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_NE(entry.path().filename().string().rfind(".vantorel", 0), 0u)
                << entry.path();  // no temporary left beside it
    }
}

TEST_F(PageCommands, ThePreviewDrawsOnePage) {
    const std::string list = List(30);
    Outcome r = Run({"show", "--stock", kL7160, "--page", "2", "-o", Path("p.png"), list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vantorel: page 2 of 2 drawn to " + Path("p.png") + "\n");
    const std::string png = dir.Read("p.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 2481u);  // A4 at 300 dpi
    EXPECT_EQ(be32(20), 3508u);
    r = Run({"show", "-q", "--stock", kL7160, "-o", Path("p1.png"), list});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = Run({"show", "--stock", kL7160, "--page", "3", "-o", Path("p3.png"), list});
    EXPECT_EQ(r.status, app::kExitFailed);
    EXPECT_NE(r.err.find("past the last page"), std::string::npos) << r.err;
    // Without -o or --view it is the labels as text.
    r = Run({"show", "--stock", kL7160, list});
    EXPECT_EQ(r.status, app::kExitOk) << r.err;
    EXPECT_EQ(r.out.rfind("==> ", 0), 0u) << r.out;
}

// A folder given for the pages is told as one, and nothing is written into it.
TEST_F(PageCommands, AFolderNamedForThePagesIsToldAsOne) {
    const std::string list = List(3);
    std::filesystem::create_directory(dir / "out");
    for (const char* format : {"pdf", "png"}) {
        SCOPED_TRACE(format);
        const Outcome r =
            Run({"print", "--stock", kL7160, "--format", format, "-o", Path("out") + "/", list});
        EXPECT_EQ(r.status, app::kExitFailed);
        EXPECT_EQ(r.err, "vantorel: cannot write " + Path("out") + "/: Is a directory\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
}

// A templates file that is no file (a folder here) is told, and the other sheets still print.
TEST_F(PageCommands, AUserTemplatesFileThatCannotBeReadIsToldAndTheBuiltInsPrint) {
    std::filesystem::create_directories(dir / "config/vantorel/templates.xml");
    const Outcome r = Run({"print", "-q", "--stock", kL7160, "-o", Path("out.pdf"), List(3)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vantorel: " + Path("config/vantorel/templates.xml") + ": Is a directory\n");
    EXPECT_EQ(CellsOfWords(Path("out.pdf"))["N002"], (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(PageCommands, SheetsListsWhatASheetIsCheckedByInEightyColumns) {
    dir.Write(
        "config/vantorel/templates.xml",
        "<Glabels-templates>\n"
        "<Template brand=\"Acme\" part=\"R-1\" size=\"A4\" description=\"Round stickers\">\n"
        "  <Label-round id=\"0\" radius=\"20mm\"><Layout nx=\"2\" ny=\"3\" x0=\"10mm\" "
        "y0=\"10mm\" dx=\"50mm\" dy=\"50mm\"/></Label-round>\n"
        "</Template>\n"
        "<Template brand=\"Acme\" part=\"Q-2\" size=\"Other\" width=\"100mm\" "
        "height=\"50mm\" description=\"Tags\">\n"
        "  <Label-rectangle id=\"0\" width=\"40mm\" height=\"20mm\"><Layout nx=\"2\" ny=\"1\" "
        "x0=\"5mm\" y0=\"5mm\" dx=\"50mm\" dy=\"0\"/></Label-rectangle>\n"
        "</Template>\n"
        "<Template brand=\"Acme\" part=\"One\" size=\"A4\" description=\"A single label as "
        "large as the sheet, for posters and signs\">\n"
        "  <Label-rectangle id=\"0\" width=\"200mm\" height=\"287mm\"><Layout nx=\"1\" "
        "ny=\"1\" x0=\"5mm\" y0=\"5mm\"/></Label-rectangle>\n"
        "</Template>\n"
        "<Template brand=\"Acme\" part=\"E&#27;]0;T&#7;\" size=\"A4\" "
        "description=\"Tab&#9;bed\">\n"
        "  <Label-rectangle id=\"0\" width=\"10mm\" height=\"10mm\"><Layout nx=\"1\" "
        "ny=\"1\" x0=\"5mm\" y0=\"5mm\"/></Label-rectangle>\n"
        "</Template>\n"
        "</Glabels-templates>\n");
    Outcome r = Run({"sheets", "aCmE"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string one = "A single label as large as the sheet, for posters and signs";
    EXPECT_EQ(r.out,
              // A part longer than its column's cap pushes only its own line.
              "Acme  $'E\\033]0;T\\a'  A4         10x10 mm    1 label (1x1)   your file  "
              "$'Tab\\tbed'\n"
              "Acme  One  A4         200x287 mm  1 label (1x1)   your file  " +
                  one +
                  "\n"
                  "Acme  Q-2  100x50 mm  40x20 mm    2 labels (2x1)  your file  Tags\n"
                  "Acme  R-1  A4         40x40 mm    6 labels (2x3)  your file  "
                  "not supported (round)  Round stickers\n");
    // On a terminal every line fits in 80 columns: the description is cut, nothing else.
    context.outIsTerminal = true;
    r = Run({"sheets", "acme one"});
    EXPECT_EQ(r.out, "Acme  One  A4  200x287 mm  1 label (1x1)  your file  " + one.substr(0, 23) +
                         "...\n");
    r = Run({"sheets", "5160"});  // built in, or from the database where it is installed
    EXPECT_NE(r.out.find("Avery  5160   US-Letter  66.7x25.4 mm  30 labels (3x10)  "),
              std::string::npos)
        << r.out;
    r = Run({"sheets", "acme"});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && (c < 0x7F || c > 0x9F)) << line;
    }

    r = Run({"sheets", "Acme Q-3"});
    EXPECT_EQ(r.status, app::kExitFailed);
    EXPECT_EQ(r.err.rfind("vantorel: no sheet matches \"Acme Q-3\"; the closest are Acme Q-2", 0),
              0u)
        << r.err;
}

// A sheet named by its part alone, on the command line and in the settings, and the stock's
// fault told before anything of the list.
TEST_F(PageCommands, APartAloneIsTakenWhereOneBrandHasIt) {
    dir.Write("config/vantorel/templates.xml",
              "<Glabels-templates>\n"
              "<Template brand=\"Zeta\" part=\"L7163\" size=\"A4\">\n"
              "  <Label-rectangle id=\"0\" width=\"40mm\" height=\"20mm\"><Layout nx=\"1\" "
              "ny=\"1\" x0=\"5mm\" y0=\"5mm\"/></Label-rectangle>\n"
              "</Template>\n"
              "</Glabels-templates>\n");
    const std::string list = List(3);
    Outcome r = Run({"print", "-q", "--stock", "sheet:l7160", "-o", Path("part.pdf"), list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CellsOfWords(Path("part.pdf"))["N002"],
              (std::vector<std::pair<int, int>>{{0, 2}}));  // on Avery L7160's third label
    context.settings.portStocks[prn::Port::Lpt1] = "sheet:L7160";
    r = Run({"show", "-o", Path("part.png"), list});
    EXPECT_EQ(r.status, 0) << r.err;

    // Where two brands have the part, each is named; the list is not read.
    dir.Write("accents.csv",
              "name\n5 \xE2\x82\xAC\n");  // a notice: the euro sign is written as EUR
    for (const char* command : {"print", "show"}) {
        SCOPED_TRACE(command);
        r = Run({command, "--stock", "sheet:L7163", "-o", Path("x.pdf"), Path("accents.csv")});
        EXPECT_EQ(r.status, app::kExitUsage);
        EXPECT_EQ(r.err, std::string("vantorel: --stock: \"L7163\" is a part of more than one "
                                     "brand: Avery L7163, Zeta L7163; name the brand too\n"
                                     "Try 'vantorel ") +
                             command + " --help' for more information.\n");
        r = Run({command, "--stock", "sheet:Avery L7163", "--first", "15", "-o", Path("x.pdf"),
                 Path("accents.csv")});
        EXPECT_EQ(r.status, app::kExitUsage);
        EXPECT_EQ(r.err.rfind("vantorel: --first: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("accents.csv"), std::string::npos) << r.err;
    }
    r = Run({"print", "--stock", "sheet:Avery L7163", "-o", Path("x.pdf"), Path("accents.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
