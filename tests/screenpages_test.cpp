// The full screen on sheet and roll stock: the questions asked, the document that reaches a
// file destination, a stopped run that sends nothing, and the stock pictured on the Printing
// screen.
#include <algorithm>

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
#include "ui/stockpicture.h"

namespace {

using namespace con::key;

// Sets the stock of the first port, the LPT1 these tests print to; the other keeps its default.
// Text that does not parse to a PageStock makes std::get throw, so a misspelt stock fails the
// test.
printing::PortStocks StocksOf(const std::string& stock) {
    printing::PortStocks stocks;
    stocks.stocks[0] = std::get<pages::PageStock>(pages::ParseStock(stock));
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

// googletest builds a new fixture for each test, so no test sees another's printer file or a
// changed label. A test queues its keys, runs the dialog to its end and then reads back what
// reached the destination.
class ScreenPages : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so a missing PDF tool does not count as a
    // failure.
    void SetUp() override {
        if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
        if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    }
    // False when the dialog wants more keys than the script holds, so an unexpected extra question
    // cannot hang the test.
    bool Run(con::ScriptBackend& s, const std::string& stock) {
        return RunDialog(s, [&] {
            printing::PrintLabels(printer.Ports(), current, prn::Port::Lpt1, printing::Stock::OneUp,
                                  StocksOf(stock), files);
        });
    }
    // "No" to more labels, with what the closing screen says of the run.
    static con::ScriptBackend& Done(con::ScriptBackend& s, std::string& note) {
        // The lambda runs while the script plays, after this function has returned, so the
        // caller's note has to outlive the run.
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

TEST_F(ScreenPages, PrintingScreenPicturesTheStock) {
    struct Case {
        const char* stock;
        bool twoUp;
        long copies;
        ui::StockGeometry expected;
    };
    // Two copies take two pitches 1-up but share one pitch 2-up, so the pictures at the first
    // pitch differ in their marks.
    ui::StockGeometry oneUp = ui::ContinuousStock(false), twoUp = ui::ContinuousStock(true);
    ui::MarkRun(oneUp, 1, 1);
    ui::MarkRun(twoUp, 1, 2);
    const std::vector<Case> cases = {{"continuous", false, 2, oneUp},
                                     {"continuous", true, 2, twoUp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoUp);
        con::ScriptBackend s;
        bool shown = false;
        // P at the first poll pauses the run and holds the Printing screen still for the check;
        // the space after it lets the run go on. As shown starts false, a check that is never
        // reached fails the test too.
        s.Key(Enter).Type(std::to_string(c.copies) + "\r").Type(" ").TypeAtPoll(1, "P");
        s.Check(
            [&](const con::Screen& sc) { shown = PictureShows(sc, c.expected, current.label); });
        s.Type(" ").Key(Down).Key(Enter);
        // Run always passes OneUp, so the 2-up case has to call PrintLabels itself.
        ASSERT_TRUE(RunDialog(s, [&] {
            printing::PrintLabels(printer.Ports(), current, prn::Port::Lpt1,
                                  c.twoUp ? printing::Stock::TwoUp : printing::Stock::OneUp,
                                  StocksOf(c.stock), files);
        }));
        EXPECT_TRUE(shown);
    }
    // A sheet: the cells this run fills, from the start label.
    const pages::Template sheet = std::get<pages::Template>(printing::TemplateOf(
        std::get<pages::PageStock>(pages::ParseStock("sheet:\"Avery L7160\"")), ""));
    ui::StockGeometry marked = printing::SheetGeometry(sheet, 4, 2);
    ASSERT_EQ(marked.cells.size(), 21u);
    EXPECT_EQ(std::count(marked.filled.begin(), marked.filled.end(), true), 2);
    // Labels are counted from 1 and cells from 0: start label 4 with 2 copies fills cells 3 and 4.
    // The script below types the same 2 and 4, so these numbers must change together.
    EXPECT_TRUE(marked.filled[3] && marked.filled[4]);
    con::ScriptBackend s;
    bool shown = false;
    s.Key(Enter).Type("2\r").Type("4\r").Type(" ").TypeAtPoll(1, "P");
    s.Check([&](const con::Screen& sc) { shown = PictureShows(sc, marked, current.label); });
    s.Type(" ").Key(Down).Key(Enter);
    ASSERT_TRUE(Run(s, "sheet:\"Avery L7160\""));
    EXPECT_TRUE(shown);
}

// The entries continue on one another's sheet: the first Ann takes label 21, the second opens the
// next page and Bob follows there. GONE.LBL has no file, so it is reported and skipped without
// ending the batch.
TEST_F(ScreenPages, BatchCollectsEveryEntryIntoOneDocument) {
    BatchFolder f("/labels");
    f.Label("labels/ONE.LBL", {"Ann", "12 Elm Street", "", ""});
    f.Label("labels/TWO.LBL", {"Bob", "PO Box 7", "", ""});
    batch::BatchState b;
    b.entries[1] = {"ONE.LBL", 2};
    b.entries[2] = {"GONE.LBL", 1};
    b.entries[3] = {"TWO.LBL", 1};
    b.count = 3;
    con::ScriptBackend s;
    std::string note;
    s.Type("21\r").Type(" ").Type(" ");  // the start, the printer prompt, the skip told
    ASSERT_TRUE(RunDialog(s, [&] {
        note = batch::PrintBatch(f.Ports(), b, prn::Port::Lpt1, printing::Stock::OneUp,
                                 StocksOf("sheet:\"Avery L7160\""), f.Files());
    }));
    // PrintBatch returns its closing words instead of asking for more labels, so the script needs
    // no Down and Enter at its end.
    EXPECT_EQ(note, printing::PrintedToFile(f.Ports().DestinationOf(prn::Port::Lpt1)));
    const std::string pdf = f.Ports().DestinationOf(prn::Port::Lpt1);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");  // label 21, then two of the next sheet
    std::string names;
    // Pages count from 0 here, and words are joined in the order they are read, so the string
    // checks the order of the entries as well as their pages.
    for (const PdfWord& w : PdfWords(pdf))
        if (w.text == "Ann" || w.text == "Bob") names += w.text + std::to_string(w.page) + " ";
    EXPECT_EQ(names, "Ann0 Ann1 Bob1 ");
}

TEST_F(ScreenPages, AlignmentOnASheetFillsEveryCellWithThePattern) {
    con::ScriptBackend s;
    std::string note;
    s.Type(" ").Check([&note](const con::Screen& sc) { note = sc.Text(22); });
    s.Key(Down).Key(Enter);
    ASSERT_TRUE(RunDialog(s, [&] {
        printing::PrintAlignmentTest(printer.Ports(), prn::Port::Lpt1, printing::Stock::OneUp,
                                     StocksOf("sheet:\"Avery L7160\""), files);
    }));
    EXPECT_NE(note.find("Printed to "), std::string::npos) << note;
    EXPECT_EQ(PdfInfo(printer.Path(), "Pages"), "1");
    const pages::Template sheet = std::get<pages::Template>(printing::TemplateOf(
        std::get<pages::PageStock>(pages::ParseStock("sheet:\"Avery L7160\"")), ""));
    const auto layout = std::get<pages::PageLayout>(pages::PageLayout::Make(sheet, {}));
    const std::vector<PdfWord> words = PdfWords(printer.Path());
    for (const pages::Rect& cell : layout.Cells()) {
        int inside = 0;
        // A word counts only when its whole box lies in the cell, so a pattern line running over
        // an edge is not counted. Comparing the edges directly needs both sides in the same unit
        // and measured from the same page corner.
        for (const PdfWord& w : words)
            inside += w.text == std::string(35, 'X') && w.xMin >= cell.x &&
                      w.xMax <= cell.x + cell.width && w.yMin >= cell.y &&
                      w.yMax <= cell.y + cell.height;
        // Four is one 35-character word for each of the label's four lines.
        EXPECT_EQ(inside, 4) << cell.x << "," << cell.y;
    }
}

}  // namespace
