// The full screen on sheet and roll stock: the questions asked, the document that reaches a
// file destination, a stopped run that sends nothing, and the stock pictured on the Printing
// screen.
#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batchprint.h"
#include "pages/layout.h"
#include "pages/render.h"
#include "printing/alignment.h"
#include "printing/labelprint.h"
#include "printing/pagejob.h"
#include "printing/pagerun.h"
#include "tests/batchtest.h"
#include "tests/printtest.h"
#include "tests/support/poppler.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"
#include "ui/stockpicture.h"

namespace {

using namespace con::key;

printing::PortStocks StocksOf(const std::string& stock) {
    printing::PortStocks stocks;
    stocks.stocks[prn::Port::Lpt1] = pages::ParseStock(stock).Value();
    return stocks;
}

// The Printing box's picture rows as a fresh screen shows the geometry; row 10 is left out
// (the pause prompt stands there while the screen is looked at).
bool PictureShows(const con::Screen& screen, const ui::StockGeometry& geometry,
                  const labels::Label& label) {
    // The expected picture comes from the same drawing function on a blank screen, so a match
    // proves which geometry and label were drawn, not how the drawing looks.
    con::Screen expected;
    const auto lines = labels::LinesOf(label);
    ui::DrawStockPicture(expected, 2, 9, 79, 15, geometry,
                         {*lines[0], *lines[1], *lines[2], *lines[3]});
    for (int y = 9; y <= 15; ++y)
        for (int x = 2; x <= 79; ++x)
            if (y != 10 && !(screen.At(x, y) == expected.At(x, y))) return false;
    return true;
}

class ScreenPages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
        if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    }
    bool Run(con::ScriptBackend& s, const std::string& stock) {
        return RunDialog(s, [&] {
            const printing::PortStocks stocks = StocksOf(stock);
            printing::PrintLabels(
                {printer.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, files}, current);
        });
    }
    // "No" to more labels, with what the closing screen says of the run.
    static con::ScriptBackend& Done(con::ScriptBackend& s, std::string& note) {
        s.Check([&note](const con::Screen& sc) { note = sc.Text(22); });
        return s.Key(Down).Key(Enter);
    }

    PrinterFile printer;
    dos::Files files;
    labels::CurrentLabel current{{"Jo", "1 Main St", "Town", ""}, "C:\\JO.LBL"};
};

TEST_F(ScreenPages, SheetAsksWhereToStartAndSendsOneDocument) {
    con::ScriptBackend s;
    std::string asked, note;
    s.Key(Enter).Type("3\r");
    // Columns 3 to 25 hold just the 23 characters of the question, so the second reading can equal
    // this one although 99 was typed in between.
    s.Check([&](const con::Screen& sc) { asked = sc.Text(8, 3, 25); });
    s.Type("99\r");  // past the sheet: asked again
    s.Check([&](const con::Screen& sc) { EXPECT_EQ(sc.Text(8, 3, 25), asked); });
    s.Type("20\r").Type(" ");
    Done(s, note);
    ASSERT_TRUE(Run(s, "sheet:\"Avery L7160\""));
    EXPECT_EQ(asked, "Start at label (1-21): ");
    EXPECT_NE(note.find("Printed to " + printer.Path()), std::string::npos) << note;
    EXPECT_EQ(PdfInfo(printer.Path(), "Pages"), "2");  // labels 20 and 21, then 1 of the next
    int jo = 0;
    for (const PdfWord& w : PdfWords(printer.Path())) jo += w.text == "Jo";
    EXPECT_EQ(jo, 3);
}

// The script has no start label to give: the space after the 2 copies is meant for the printer
// prompt and would land in a start question if one were asked.
TEST_F(ScreenPages, RollAsksNoStartAndPrintsAPagePerLabel) {
    con::ScriptBackend s;
    std::string note;
    s.Key(Enter).Type("2\r").Type(" ");
    Done(s, note);
    ASSERT_TRUE(Run(s, "roll:89x28"));
    EXPECT_EQ(PdfInfo(printer.Path(), "Pages"), "2");
}

// The settings' [page] text reaches the screen's runs and the batch: the lines at the size
// and in the place they name.
TEST_F(ScreenPages, TheSettingsPlaceTheTextOfTheScreenAndTheBatch) {
    const pages::Template roll = pages::RollTemplate(89, 36);
    const double right = roll.textBox.x + roll.textBox.width,
                 bottom = roll.textBox.y + roll.textBox.height;
    printing::PortStocks stocks = StocksOf("roll:89x36");
    stocks.text = {16, pages::Align::Right, pages::VAlign::Bottom};
    auto lastLine = [&](const std::string& pdf, const std::string& text) {
        for (const PdfWord& w : PdfWords(pdf)) {
            if (w.text != text) continue;
            EXPECT_NEAR(w.xMax, right, 1) << text;
            EXPECT_NEAR(w.yMax, bottom, 1) << text;
            EXPECT_NEAR(w.yMax - w.yMin, 16 * 1.16, 0.5) << text;
            return;
        }
        ADD_FAILURE() << text << " not drawn";
    };
    con::ScriptBackend s;
    std::string note;
    s.Key(Enter).Type("1\r").Type(" ");
    Done(s, note);
    ASSERT_TRUE(RunDialog(s, [&] {
        printing::PrintLabels(
            {printer.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, files}, current);
    }));
    lastLine(printer.Path(), "Town");

    BatchFolder f("/labels");
    f.Label("labels/ONE.LBL", {"Ann", "12 Elm Street", "", ""});
    batch::BatchState b;
    b.list.Add({"ONE.LBL", 1});
    con::ScriptBackend batchScript;
    batchScript.Type(" ");
    ASSERT_TRUE(RunDialog(batchScript, [&] {
        note = batch::PrintBatch(
            {f.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, f.Files()}, b);
    }));
    lastLine(f.Ports().DestinationOf(prn::Port::Lpt1), "Street");
}

// Esc comes at the run's first keyboard poll, not as an answer to a question, so it stops a run of
// 5 already under way. The file stays empty because the pages are sent as one document at the end.
TEST_F(ScreenPages, EscBetweenLabelsSendsNothing) {
    con::ScriptBackend s;
    std::string note;
    s.Key(Enter).Type("5\r").Type(" ").KeyAtPoll(1, Esc);
    Done(s, note);
    ASSERT_TRUE(Run(s, "roll:89x28"));
    EXPECT_NE(note.find(printing::kNothingSent), std::string::npos) << note;
    EXPECT_EQ(printer.Bytes(), "");
}

// Where the document cannot go, the not-ready prompt tells why; once it can, the kept labels
// are drawn again, whole, and a printer command gets the document through the screen's guard.
TEST_F(ScreenPages, ADestinationFixedAtThePromptGetsTheWholeDocument) {
    TempDir dir;
    struct Case {
        std::string destination, lands;  // lands: the file the document ends in
        bool fixAtPrompt;
    };
    const Case cases[] = {
        {(dir / "later/labels.pdf").string(), (dir / "later/labels.pdf").string(), true},
        {"|cat > " + (dir / "piped.pdf").string(), (dir / "piped.pdf").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        prn::PerPort<std::string> texts;
        texts[prn::Port::Lpt1] = c.destination;
        prn::Ports ports(texts, nullptr, {});
        con::ScriptBackend s;
        std::string trouble, note;
        s.Key(Enter).Type("2\r").Type(" ");
        if (c.fixAtPrompt) {
            s.Check([&](const con::Screen& sc) {
                if (sc.Text(10, 3, 32) == "The Printer is not responding.") trouble = sc.Text(12);
                std::filesystem::create_directory(dir / "later");
            });
            s.Type(" ");
        }
        Done(s, note);
        ASSERT_TRUE(RunDialog(s, [&] {
            const printing::PortStocks stocks = StocksOf("roll:89x28");
            printing::PrintLabels({ports, prn::Port::Lpt1, printing::Across::One, stocks, files},
                                  current);
        }));
        EXPECT_EQ(c.fixAtPrompt, trouble.find("labels.pdf") != std::string::npos) << trouble;
        EXPECT_EQ(note.find("Printed to ") != std::string::npos, c.fixAtPrompt) << note;
        EXPECT_EQ(note.find("Not printed"), std::string::npos) << note;
        EXPECT_EQ(PdfInfo(c.lands, "Pages"), "2");
        int jo = 0;
        for (const PdfWord& w : PdfWords(c.lands)) jo += w.text == "Jo";
        EXPECT_EQ(jo, 2);
    }
}

TEST_F(ScreenPages, PrintingScreenPicturesTheStock) {
    struct Case {
        const char* stock;
        bool twoUp;
        long copies;
        ui::StockGeometry expected;
    };
    ui::StockGeometry oneUp = ui::ContinuousStock(false), twoUp = ui::ContinuousStock(true);
    ui::MarkRun(oneUp, 1, 1);
    ui::MarkRun(twoUp, 1, 2);
    const std::vector<Case> cases = {{"continuous", false, 2, oneUp},
                                     {"continuous", true, 2, twoUp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoUp);
        con::ScriptBackend s;
        bool shown = false;
        s.Key(Enter).Type(std::to_string(c.copies) + "\r").Type(" ").TypeAtPoll(1, "P");
        s.Check(
            [&](const con::Screen& sc) { shown = PictureShows(sc, c.expected, current.label); });
        s.Type(" ").Key(Down).Key(Enter);
        ASSERT_TRUE(RunDialog(s, [&] {
            const printing::PortStocks stocks = StocksOf(c.stock);
            printing::PrintLabels(
                {printer.Ports(), prn::Port::Lpt1,
                 c.twoUp ? printing::Across::Two : printing::Across::One, stocks, files},
                current);
        }));
        EXPECT_TRUE(shown);
    }
    // A sheet: the cells this run fills, from the start label.
    const pages::Template sheet =
        printing::TemplateOf(pages::ParseStock("sheet:\"Avery L7160\"").Value(), "").Value();
    ui::StockGeometry marked = printing::SheetGeometry(sheet, 4, 2);
    ASSERT_EQ(marked.cells.size(), 21u);
    EXPECT_EQ(std::count(marked.states.begin(), marked.states.end(), ui::LabelState::Printed), 2);
    EXPECT_EQ(marked.states[3], ui::LabelState::Printed);
    EXPECT_EQ(marked.states[4], ui::LabelState::Printed);
    con::ScriptBackend s;
    bool shown = false;
    s.Key(Enter).Type("2\r").Type("4\r").Type(" ").TypeAtPoll(1, "P");
    s.Check([&](const con::Screen& sc) { shown = PictureShows(sc, marked, current.label); });
    s.Type(" ").Key(Down).Key(Enter);
    ASSERT_TRUE(Run(s, "sheet:\"Avery L7160\""));
    EXPECT_TRUE(shown);
}

// The labels a person counts in the Printing box's picture (rows 9 to 15, columns 2 to before
// right): each cell read back as its upper and lower pixel's colour from its character and
// colours, and the labels as the
// 4-connected runs of pixels that are neither the box's black nor the paper's light grey, in
// the order of their top left pixel (across, then down). Each label's colour, or -1 for a run
// of more than one colour (two labels run together).
// The picture's pixels (14 rows of right - 2) as their colours, row by row.
std::vector<int> PicturePixels(const con::Screen& screen, int right) {
    const int kW = right - 2;
    std::vector<int> pixel(kW * 14);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < kW; ++x) {
            const con::Cell c = screen.At(2 + x, 9 + y);
            const int fore = c.attr & 15, back = (c.attr >> 4) & 7;
            const bool upperFore = c.ch == 0xDB || c.ch == 0xDF,
                       lowerFore = c.ch == 0xDB || c.ch == 0xDC;
            pixel[2 * y * kW + x] = upperFore ? fore : back;
            pixel[(2 * y + 1) * kW + x] = lowerFore ? fore : back;
        }
    return pixel;
}

std::vector<int> CountedLabels(const con::Screen& screen, int right) {
    const int kW = right - 2, kH = 14, kBlack = 0, kPaper = 7;
    const std::vector<int> pixel = PicturePixels(screen, right);
    std::vector<bool> seen(pixel.size(), false);
    std::vector<std::pair<std::pair<int, int>, int>> labels;  // (top, left) and colour
    for (int start = 0; start < kW * kH; ++start) {
        if (seen[start] || pixel[start] == kBlack || pixel[start] == kPaper) continue;
        int colour = pixel[start], top = start / kW, left = start % kW;
        std::vector<int> stack{start};
        seen[start] = true;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            if (pixel[p] != colour) colour = -1;
            top = std::min(top, p / kW), left = std::min(left, p % kW);
            const int x = p % kW, y = p / kW;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (x + dx < 0 || x + dx >= kW || y + dy < 0 || y + dy >= kH) continue;
                const int q = (y + dy) * kW + x + dx;
                if (seen[q] || pixel[q] == kBlack || pixel[q] == kPaper) continue;
                seen[q] = true;
                stack.push_back(q);
            }
        }
        labels.push_back({{top, left}, colour});
    }
    std::sort(labels.begin(), labels.end());
    std::vector<int> colours;
    for (const auto& l : labels) colours.push_back(l.second);
    return colours;
}

TEST_F(ScreenPages, PictureOfASheetShowsEachLabelSkippedPrintedOrFree) {
    // Avery L7160: 3 across, 7 down, the rows touching on the sheet. Start at 3, 4 copies.
    con::ScriptBackend s;
    std::vector<int> counted;
    std::string key;
    s.Key(Enter).Type("4\r").Type("3\r").Type(" ").TypeAtPoll(1, "P");
    s.Check([&](const con::Screen& sc) {
        for (int y = 9; y <= 15; ++y) key += sc.Text(y, 2, 79) + "\n";
        // The sheet ends left of the key, whose swatch stands three columns before its count.
        const std::size_t word = key.find("2 skipped");
        if (word != std::string::npos) counted = CountedLabels(sc, 2 + int(word % 79) - 3);
    });
    s.Type(" ").Key(Down).Key(Enter);
    ASSERT_TRUE(Run(s, "sheet:\"Avery L7160\""));
    const int skipped = ui::kShadeColours[std::size_t(ui::Shade::Skipped)];
    const int printed = ui::kShadeColours[std::size_t(ui::Shade::Printed)];
    const int free = ui::kShadeColours[std::size_t(ui::Shade::Free)];
    std::vector<int> expected = {skipped, skipped, printed, printed, printed, printed};
    expected.resize(21, free);
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(std::set<int>({skipped, printed, free}).size(), 3u);
    for (const char* word : {"2 skipped", "4 printed now", "15 free"})
        EXPECT_NE(key.find(word), std::string::npos) << word << "\n" << key;
}

TEST_F(ScreenPages, PictureMarksTheBarcodeStripOfThePrintedLabelsOnPageStockOnly) {
    const int printed = ui::kShadeColours[std::size_t(ui::Shade::Printed)];
    const int code = ui::kShadeColours[std::size_t(ui::Shade::Code)];
    struct Case {
        const char* stock;
        std::string keys;
        bool strip;
    } cases[] = {
        // Avery L7173: 2 across, 5 down, two pixel rows a label; the strip takes the lower.
        {"sheet:\"Avery L7173\"", "2\r1\r", true},
        {"continuous", "2\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        printing::PortStocks stocks = StocksOf(c.stock);
        stocks.barcode = {pages::BarcodeChoice{pages::Symbology::Qr, pages::BarcodePlace::Bottom},
                          "{line1}"};
        con::ScriptBackend s;
        std::vector<int> pixels;
        std::string key;
        s.Key(Enter).Type(c.keys).Type(" ").TypeAtPoll(1, "P");
        s.Check([&](const con::Screen& sc) {
            for (int y = 9; y <= 15; ++y) key += sc.Text(y, 2, 79) + "\n";
            // Left of the key, whose swatches stand three columns before its words.
            const std::size_t word = key.find("printed now");
            const int right = word == std::string::npos ? 80 : 2 + int(word % 79) - 5;
            pixels = PicturePixels(sc, right);
        });
        s.Type(" ").Key(Down).Key(Enter);
        ASSERT_TRUE(RunDialog(s, [&] {
            printing::PrintLabels(
                {printer.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, files}, current);
        }));
        ASSERT_FALSE(pixels.empty());
        const int width = int(pixels.size()) / 14;
        int strip = 0;
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            if (pixels[p] != code) continue;
            ++strip;
            // The code at the foot of a printed label, whose state shows above it.
            ASSERT_GE(p, std::size_t(width));
            EXPECT_EQ(pixels[p - width], printed) << "pixel " << p;
        }
        EXPECT_EQ(strip > 0, c.strip) << key;
        EXPECT_EQ(key.find("barcode") != std::string::npos, c.strip) << key;
    }
}

TEST_F(ScreenPages, BatchCollectsEveryEntryIntoOneDocument) {
    BatchFolder f("/labels");
    f.Label("labels/ONE.LBL", {"Ann", "M\x81hlenweg 12", "", ""});  // CP437 0x81: u-umlaut
    f.Label("labels/TWO.LBL", {"Bob", "PO Box 7", "", ""});
    batch::BatchState b;
    b.list.Add({"ONE.LBL", 2});
    b.list.Add({"GONE.LBL", 1});
    b.list.Add({"TWO.LBL", 1});
    con::ScriptBackend s;
    std::string note;
    s.Type("21\r").Type(" ").Type(" ");  // the start, the printer prompt, the skip told
    ASSERT_TRUE(RunDialog(s, [&] {
        const printing::PortStocks stocks = StocksOf("sheet:\"Avery L7160\"");
        note = batch::PrintBatch(
            {f.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, f.Files()}, b);
    }));
    EXPECT_EQ(note, printing::PrintedToFile(f.Ports().DestinationOf(prn::Port::Lpt1)));
    const std::string pdf = f.Ports().DestinationOf(prn::Port::Lpt1);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");  // label 21, then two of the next sheet
    std::string names;
    for (const PdfWord& w : PdfWords(pdf))
        if (w.text == "Ann" || w.text == "Bob") names += w.text + std::to_string(w.page) + " ";
    EXPECT_EQ(names, "Ann0 Ann1 Bob1 ");
    int streets = 0;  // the label file's bytes drawn as their characters
    for (const PdfWord& w : PdfWords(pdf)) streets += w.text == "M\xC3\xBChlenweg";
    EXPECT_EQ(streets, 2);
}

TEST_F(ScreenPages, AlignmentOnASheetFillsEveryCellWithThePattern) {
    con::ScriptBackend s;
    std::string note;
    s.Type(" ").Check([&note](const con::Screen& sc) { note = sc.Text(22); });
    s.Key(Down).Key(Enter);
    ASSERT_TRUE(RunDialog(s, [&] {
        const printing::PortStocks stocks = StocksOf("sheet:\"Avery L7160\"");
        printing::PrintAlignmentTest(
            {printer.Ports(), prn::Port::Lpt1, printing::Across::One, stocks, files});
    }));
    EXPECT_NE(note.find("Printed to "), std::string::npos) << note;
    EXPECT_EQ(PdfInfo(printer.Path(), "Pages"), "1");
    const pages::Template sheet =
        printing::TemplateOf(pages::ParseStock("sheet:\"Avery L7160\"").Value(), "").Value();
    const auto layout = pages::PageLayout::Make(sheet, {}).Value();
    const std::vector<PdfWord> words = PdfWords(printer.Path());
    for (const pages::Rect& cell : layout.Cells()) {
        int inside = 0;
        for (const PdfWord& w : words)
            inside += w.text == std::string(35, 'X') && w.xMin >= cell.x &&
                      w.xMax <= cell.x + cell.width && w.yMin >= cell.y &&
                      w.yMax <= cell.y + cell.height;
        EXPECT_EQ(inside, 4) << cell.x << "," << cell.y;
    }
}

}  // namespace
