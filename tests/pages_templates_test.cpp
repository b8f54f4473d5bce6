/*
 * Checks how label templates are read, looked up, listed and laid out. Some tests take the
 * built-in sheets alone; others write XML into a temporary folder, pass TemplateSet::Load a
 * database folder and a user file, and examine both halves of the result: the set of sheets and
 * the list of problems. Template lengths are in points, so expected millimetres and inches go
 * through kPointsPerMm and kPointsPerInch. The last test compares an installed template database
 * with the built-in sheets and is skipped where that folder is absent.
 */
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "pages/layout.h"
#include "pages/templates.h"
#include "support/tempdir.h"

using pages::kPointsPerInch;
using pages::kPointsPerMm;
using pages::Template;
using pages::TemplateSet;

namespace {

std::string TemplateFile(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Glabels-templates>\n" + body + "</Glabels-templates>\n";
}

// A bare number is already in points; an inch is 72 of them and a pica 12, so 0.5in gives 36 and
// 2pc gives 24. Blanks around the text and capitals in the unit are accepted, but a blank between
// number and unit, a unit without a number, or an unknown unit gives no value.
TEST(PagesTemplates, ParsesLengthsInEveryUnit) {
    struct Case {
        const char* text;
        std::optional<double> points;
    } cases[] = {
        {"181.4", 181.4},
        {"12pt", 12},
        {"0.5in", 36},
        {"25.4mm", 72},
        {"2.54cm", 72},
        {"2pc", 24},
        {" 3 ", 3},
        {"1IN", 72},
        {"", std::nullopt},
        {"mm", std::nullopt},
        {"5furlong", std::nullopt},
        {"1 in", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = pages::ParseLength(c.text);
        // This has to be an ASSERT: it leaves the test on a mismatch, so the dereference of
        // c.points below is reached only when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.points.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.points, 1e-9);
        }
    }
}

TEST(PagesTemplates, BuiltInSheetsHaveTheirPublishedSizes) {
    TemplateSet set = TemplateSet::BuiltIn();
    // The inch sizes of the US sheets are written in mm: 2.625 in x 25.4 = 66.675, and a third of
    // an inch more than one is 33.867. The tolerance of 0.01 mm below absorbs that rounding.
    struct Case {
        const char* name;
        const char* paper;
        int across, down;
        double width, height;  // of a label, in mm
    } cases[] = {
        {"Avery 5160", "US-Letter", 3, 10, 66.675, 25.4},
        {"Avery 5161", "US-Letter", 2, 10, 101.6, 25.4},
        {"Avery 5162", "US-Letter", 2, 7, 101.6, 33.867},
        {"Avery 5163", "US-Letter", 2, 5, 101.6, 50.8},
        {"Avery L7160", "A4", 3, 7, 63.5, 38.1},
        {"Avery L7161", "A4", 3, 6, 63.5, 46.6},
        {"Avery L7162", "A4", 2, 8, 99.1, 33.9},
        {"Avery L7163", "A4", 2, 7, 99.1, 38.1},
        {"Avery L7173", "A4", 2, 5, 99.1, 57},
        {"Avery 3422", "A4", 3, 8, 70, 35},
    };
    // Ties the table to the set: a sheet added to the built-in ones fails here until it has a row
    // of its own above.
    EXPECT_EQ(set.Size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Template* t = set.Find(c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->paper, c.paper);
        EXPECT_EQ(t->LabelsPerSheet(), c.across * c.down);
        EXPECT_NEAR(t->labelWidth / kPointsPerMm, c.width, 0.01);
        EXPECT_NEAR(t->labelHeight / kPointsPerMm, c.height, 0.01);
        // Every label lies on the paper, clear of its neighbours, and the grid is centred
        // across the sheet.
        auto layout = pages::PageLayout::Make(*t, {}).Value();
        const auto& cells = layout.Cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_GE(cells[i].x, -1e-6);
            EXPECT_GE(cells[i].y, -1e-6);
            EXPECT_LE(cells[i].x + cells[i].width, t->pageWidth + 1e-6);
            EXPECT_LE(cells[i].y + cells[i].height, t->pageHeight + 1e-6);
            // Equal y means both cells are in one row, where the next must start at or after this
            // one's right edge. From the end of one row to the start of the next x jumps back to
            // the left, so that pair is not compared.
            if (i + 1 < cells.size() && cells[i + 1].y == cells[i].y) {
                EXPECT_GE(cells[i + 1].x, cells[i].x + cells[i].width - 1e-6);
            }
        }
        const auto& last = cells.back();
        // The first cell gives the left and top margins, the last cell the right and bottom ones.
        // Each pair may differ by half a millimetre, which allows for sheets whose figures are not
        // exactly symmetrical.
        EXPECT_NEAR(cells.front().x, t->pageWidth - (last.x + last.width), 0.5 * kPointsPerMm);
        EXPECT_NEAR(cells.front().y, t->pageHeight - (last.y + last.height), 0.5 * kPointsPerMm);
    }
}

TEST(PagesTemplates, LookupIgnoresCaseAndNamesTheClosest) {
    TemplateSet set = TemplateSet::BuiltIn();
    // Find trims the ends, treats a run of blanks as one and ignores case, but it still wants the
    // whole name: the beginning of one, as on the next line, finds nothing.
    EXPECT_EQ(set.Find("  avery   l7160 ")->Name(), "Avery L7160");
    EXPECT_FALSE(set.Find("Avery L716"));
    auto found = set.Lookup("Avery 516");
    ASSERT_FALSE(found);
    const std::string& error = found.Error().what;
    // rfind with position 0 tests for a prefix. The text stops at "Avery 516", so the test does
    // not depend on which of 5160 to 5163 is suggested first.
    EXPECT_EQ(error.rfind("unknown sheet \"Avery 516\"; the closest are Avery 516", 0), 0u)
        << error;
    // Without its brand, the part alone still finds its sheet first.
    EXPECT_EQ(set.Closest("l7173").front(), "Avery L7173");
}

TEST(PagesTemplates, ListsMatchingSheetsInAnyCase) {
    TemplateSet set = TemplateSet::BuiltIn();
    std::vector<std::string> parts;
    for (const auto& row : set.List("L716")) parts.push_back(row.part);
    EXPECT_EQ(parts, (std::vector<std::string>{"L7160", "L7161", "L7162", "L7163"}));
    // The word is matched against the paper as well as the part, which is how this query picks out
    // the four US-Letter sheets. The count is asserted before letter[0] is read.
    auto letter = set.List("us-letter");
    ASSERT_EQ(letter.size(), 4u);
    EXPECT_EQ(letter[0].brand, "Avery");
    EXPECT_EQ(letter[0].part, "5160");
    EXPECT_EQ(letter[0].paper, "US-Letter");
    EXPECT_EQ(letter[0].labelsPerSheet, 30);
    EXPECT_EQ(letter[0].labelSize, "66.7x25.4 mm");  // 2.625 x 1 inch, to a tenth of a mm
    EXPECT_EQ(letter[0].grid, "3x10");
    EXPECT_EQ(letter[0].source, pages::Source::BuiltIn);
    EXPECT_EQ(set.List().size(), set.Size());
    EXPECT_TRUE(set.List("no such word").empty());
}

// A database folder and a user file with sheets that replace each other, an alias, the paper
// kinds, the margin kinds, a shape that is not printed on, and broken templates.
class PagesTemplateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the A5 named by the Acme A5-2 template its size; the page width and height
        // expected of that sheet are these figures.
        tmp_.Write("db/paper-sizes.xml",
                   "<Glabels-paper-sizes><Paper-size id=\"A5\" width=\"148mm\" height=\"210mm\"/>"
                   "</Glabels-paper-sizes>");
        tmp_.Write("db/test-templates.xml", TemplateFile(R"(
  <Template brand="Avery" part="5160" size="US-Letter">
    <Label-rectangle id="0" width="2in" height="1in"><Markup-margin size="2mm"/>
      <Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7160" size="A4">
    <Label-rectangle id="0" width="60mm" height="30mm">
      <Layout nx="2" ny="2" x0="10mm" y0="10mm" dx="70mm" dy="40mm"/></Label-rectangle>
  </Template>
  <Template brand="Acme" part="A5-2" size="A5" _description="Two halves">
    <Label-rectangle id="0" width="148mm" height="100mm" round="3mm">
      <Markup-rect x1="5mm" y1="4mm" w="100mm" h="80mm"/>
      <Layout nx="1" ny="1" x0="0" y0="0"/>
      <Layout nx="1" ny="1" x0="0" y0="105mm"/></Label-rectangle>
  </Template>
  <Template brand="Acme" part="A5-2B" equiv="A5-2"/>
  <Template brand="Acme" part="Disc" size="Other" width="100mm" height="200mm">
    <Label-round id="0" radius="20mm"><Layout nx="2" ny="4" x0="5mm" y0="5mm" dx="50mm" dy="50mm"/>
    </Label-round>
  </Template>
  <Template brand="Acme" part="NoLayout" size="A4">
    <Label-rectangle id="0" width="10mm" height="10mm"/>
  </Template>
  <Template brand="Acme" part="Lost" equiv="Nowhere"/>
)"));
        // The start tag is never closed, so the whole file fails to parse. It stands beside a good
        // file to show that one failure does not stop the folder from being read.
        tmp_.Write("db/broken-templates.xml", "<Glabels-templates>\n<Template brand=\"x\"\n");
        // This text is not XML. Were it read, it would add a problem and break the exact
        // comparison of problems below.
        tmp_.Write("db/notes.xml", "not read: only *-templates.xml files are");
        // Avery 5160 is defined for a third time, now 3 inches wide. Both Copy aliases point at
        // A5-2, which is in the database folder: Acme's resolves across the two files, while
        // Mine's fails because that brand has no such part.
        tmp_.Write("user.xml", TemplateFile(R"(
  <Template brand="Avery" part="5160" size="US-Letter">
    <Label-rectangle id="0" width="3in" height="1in">
      <Layout nx="1" ny="2" x0="0" y0="0" dx="0" dy="1in"/></Label-rectangle>
  </Template>
  <Template brand="Mine" part="Copy" equiv="A5-2"/>
  <Template brand="Acme" part="Copy" equiv="A5-2"/>
)"));
    }

    // An empty path stands for no user file. Each call reads the folder afresh, so a test may
    // write more files before it loads.
    TemplateSet::Loaded Load(bool withUser) const {
        return TemplateSet::Load({tmp_ / "db", withUser ? tmp_ / "user.xml" : ""});
    }

    // googletest builds a new fixture object for each test, so a file added by one test is not
    // there for the next.
    TempDir tmp_;
};

TEST_F(PagesTemplateFiles, UserWinsOverDatabaseWinsOverBuiltIn) {
    auto db = Load(false);
    EXPECT_NEAR(db.set.Find("Avery 5160")->labelWidth, 2 * kPointsPerInch, 1e-9);
    EXPECT_NEAR(db.set.Find("Avery L7160")->labelWidth, 60 * kPointsPerMm, 1e-9);
    EXPECT_NEAR(db.set.Find("Avery L7163")->labelWidth, 99.1 * kPointsPerMm, 1e-9);  // built in
    auto user = Load(true);
    EXPECT_NEAR(user.set.Find("Avery 5160")->labelWidth, 3 * kPointsPerInch, 1e-9);
    // The replacement is of the whole sheet, not field by field: the user's 1 x 2 grid gives 2
    // labels, where the database's gives 1 and the built-in one 30.
    EXPECT_EQ(user.set.Find("Avery 5160")->LabelsPerSheet(), 2);
    // Each sheet says where it was read; an alias where the alias was written.
    using pages::Source;
    const std::pair<const char*, Source> sources[] = {
        {"Avery L7163", Source::BuiltIn}, {"Avery L7160", Source::Database},
        {"Acme A5-2B", Source::Database}, {"Avery 5160", Source::UserFile},
        {"Acme Copy", Source::UserFile},
    };
    for (const auto& [name, source] : sources) {
        ASSERT_TRUE(user.set.Find(name)) << name;
        EXPECT_EQ(user.set.Find(name)->source, source) << name;
    }
}

TEST_F(PagesTemplateFiles, APartAloneNamesItsSheetWhereOneBrandHasIt) {
    tmp_.Write("two.xml", TemplateFile(R"(
  <Template brand="Zeta" part="L7160" size="A4">
    <Label-rectangle id="0" width="60mm" height="30mm">
      <Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle>
  </Template>
  <Template brand="Zeta" part="Only One" equiv="L7160"/>
)"));
    // Without a database folder the set is the built-in sheets plus this file. L7160 then belongs
    // to both Avery and Zeta and cannot be resolved alone, while L7163 is still Avery's only. The
    // alias "Only One" resolves its L7160 inside its own brand.
    const auto loaded = TemplateSet::Load({"", tmp_ / "two.xml"});
    // The streamed message is evaluated only when the assertion fails, and then problems has a
    // first element to show.
    ASSERT_TRUE(loaded.problems.empty()) << loaded.problems.front();
    struct Case {
        const char* name;
        const char* found;  // the sheet, or nothing: the error
        const char* error;
    } cases[] = {
        {" l7163 ", "Avery L7163", ""},
        {"only  ONE", "Zeta Only One", ""},
        {"zeta l7160", "Zeta L7160", ""},
        {"L7160", nullptr,
         "\"L7160\" is a part of more than one brand: Avery L7160, Zeta L7160; name the brand "
         "too"},
        {"L716", nullptr, "unknown sheet \"L716\"; the closest are "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = loaded.set.Lookup(c.name);
        if (c.found) {
            ASSERT_TRUE(found) << found.Error().what;
            EXPECT_EQ(found.Value()->Name(), c.found);
        } else {
            ASSERT_FALSE(found);
            // Compares just as much of the message as the case gives, so the suggestions after
            // "the closest are " are left open.
            EXPECT_EQ(found.Error().what.substr(0, std::string(c.error).size()), c.error);
        }
    }
}

TEST_F(PagesTemplateFiles, ReadsPapersMarginsAliasesAndEveryLayout) {
    auto loaded = Load(true);
    const Template* a5 = loaded.set.Find("acme a5-2");
    ASSERT_TRUE(a5);
    EXPECT_EQ(a5->description, "Two halves");
    EXPECT_NEAR(a5->pageWidth, 148 * kPointsPerMm, 1e-9);
    EXPECT_NEAR(a5->pageHeight, 210 * kPointsPerMm, 1e-9);
    // Labels are summed over the Layouts: two grids of 1 x 1 make 2. The second one's y0 is
    // checked next, which also fixes that they keep the order of the file.
    EXPECT_EQ(a5->LabelsPerSheet(), 2);
    EXPECT_NEAR(a5->layouts[1].y0, 105 * kPointsPerMm, 1e-9);
    EXPECT_NEAR(a5->textBox.x, 5 * kPointsPerMm, 1e-9);
    EXPECT_NEAR(a5->textBox.height, 80 * kPointsPerMm, 1e-9);

    const Template* alias = loaded.set.Find("Acme A5-2B");
    ASSERT_TRUE(alias);
    // An alias takes its target's geometry and keeps the name it was written under.
    EXPECT_EQ(alias->Name(), "Acme A5-2B");
    EXPECT_EQ(alias->LabelsPerSheet(), 2);
    // An alias names a part of its own brand.
    EXPECT_TRUE(loaded.set.Find("Acme Copy"));
    EXPECT_FALSE(loaded.set.Find("Mine Copy"));

    const Template* l7160 = loaded.set.Find("Avery L7160");  // no margin: the whole label
    EXPECT_EQ(l7160->textBox.x, 0);
    EXPECT_NEAR(l7160->textBox.width, l7160->labelWidth, 1e-9);

    const Template* disc = loaded.set.Find("Acme Disc");
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->shape, pages::Shape::Round);
    EXPECT_NEAR(disc->pageHeight, 200 * kPointsPerMm, 1e-9);
    auto listed = loaded.set.List("disc");
    ASSERT_EQ(listed.size(), 1u);
    // A round label stays in the set and in the listing, with its shape named as unsupported. Its
    // size is given as the box around it: a radius of 20 mm lists as 40x40 mm.
    EXPECT_EQ(listed[0].unsupportedShape, "round");
    EXPECT_EQ(listed[0].paper, "100x200 mm");
    EXPECT_EQ(listed[0].labelsPerSheet, 8);
    EXPECT_EQ(listed[0].labelSize, "40x40 mm");
    // The three are A5-2, A5-2B and the user file's Acme Copy. The aliases have no description of
    // their own, so they are found by the one taken from their target.
    const auto halves = loaded.set.List("two halves");  // A5-2 and its aliases
    ASSERT_EQ(halves.size(), 3u);
    for (const auto& row : halves) EXPECT_EQ(row.grid, "1x1+1x1") << row.part;  // two layouts
}

TEST_F(PagesTemplateFiles, ProblemsNameFileAndRowAndLeaveTheRest) {
    auto loaded = Load(true);
    const std::string db = (tmp_ / "db").string();
    std::set<std::string> expected = {
        db + "/broken-templates.xml:2: Error parsing start element tag",
        db + "/test-templates.xml:23: Acme NoLayout: no Layout",
        db + "/test-templates.xml:26: Acme Lost: equiv \"Nowhere\" is not a template",
        (tmp_ / "user.xml").string() + ":8: Mine Copy: equiv \"A5-2\" is not a template",
    };
    std::set<std::string> got(loaded.problems.begin(), loaded.problems.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(loaded.set.Find("Acme NoLayout"));
    EXPECT_FALSE(loaded.set.Find("Acme Lost"));
}

// A grid's count is a product of two numbers from the file: one that would wrap an int (to 0,
// to a negative count) or that no sheet holds is refused at its Layout's line.
TEST(PagesTemplates, LayoutsPastTheLargestSheetAreRefusedAtTheirLine) {
    TempDir tmp;
    const auto sheet = [](const std::string& part, const std::string& layouts) {
        return "  <Template brand=\"Big\" part=\"" + part +
               "\" size=\"A4\">\n"
               "    <Label-rectangle id=\"0\" width=\"1mm\" height=\"1mm\">\n" +
               layouts + "    </Label-rectangle>\n  </Template>\n";
    };
    const auto grid = [](int nx, int ny) {
        return "      <Layout nx=\"" + std::to_string(nx) + "\" ny=\"" + std::to_string(ny) +
               "\" x0=\"0\" y0=\"0\" dx=\"1mm\" dy=\"1mm\"/>\n";
    };
    // In 32 bits 65536 x 65536 wraps to 0 and 46341 x 46341, which is 2147488281, to a negative
    // number; either would slip under a plain upper limit. Sum passes the limit only in total:
    // 9900 + 101 = 10001. Full is exactly at 10000 and must be accepted.
    tmp.Write("user.xml", TemplateFile(sheet("Wraps", grid(65536, 65536)) +          // lines 3-7
                                       sheet("Negative", grid(46341, 46341)) +       // 8-12
                                       sheet("Sum", grid(100, 99) + grid(1, 101)) +  // 13-18
                                       sheet("Full", grid(100, 100))));              // 19-
    auto loaded = TemplateSet::Load({"", tmp / "user.xml"});
    const std::string file = (tmp / "user.xml").string();
    // The order is fixed here, as all the problems come from one file. For Sum the line is that of
    // the second Layout, the one that takes the total past the limit, and the sheet is dropped
    // whole.
    EXPECT_EQ(loaded.problems,
              (std::vector<std::string>{
                  file + ":5: Big Wraps: more than 10000 labels on a sheet (65536 x 65536 in "
                         "this Layout)",
                  file + ":10: Big Negative: more than 10000 labels on a sheet (46341 x 46341 "
                         "in this Layout)",
                  file + ":16: Big Sum: more than 10000 labels on a sheet (1 x 101 in this "
                         "Layout)",
              }));
    EXPECT_FALSE(loaded.set.Find("Big Wraps"));
    EXPECT_FALSE(loaded.set.Find("Big Sum"));
    ASSERT_TRUE(loaded.set.Find("Big Full"));
    EXPECT_EQ(loaded.set.Find("Big Full")->LabelsPerSheet(), 10000);
}

// The user's file is read only when it is a regular file of a sane size: anything else is told
// (a FIFO or device without waiting on it) and the other sheets stay.
TEST(PagesTemplates, AUserFileThatIsNoTemplateFileIsToldAndTheRestStays) {
    TempDir tmp;
    std::filesystem::create_directory(tmp / "folder");
    // Nothing opens the writing end, so an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::string problem;
    };
    // A missing file is no problem at all, unlike one of the wrong kind. /dev/zero never comes to
    // an end, so reading it to its end would not return.
    const Case cases[] = {
        {tmp / "folder", (tmp / "folder").string() + ": Is a directory"},
        {tmp / "fifo", (tmp / "fifo").string() + ": a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: a character device, not a regular file"},
        {tmp / "missing.xml", ""},
    };
    for (const Case& c : cases) {
        auto loaded = TemplateSet::Load({"", c.path});
        EXPECT_EQ(loaded.problems, c.problem.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.problem});
        EXPECT_TRUE(loaded.set.Find("Avery L7160")) << c.path;
    }
}

// The installed database of label programs, where the package is present.
TEST(PagesTemplateDatabase, EveryInstalledTemplateIsRead) {
    const std::filesystem::path dir = pages::kTemplateDatabaseDir;
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no template database at " << dir;
    auto loaded = TemplateSet::Load({dir, ""});
    // ADD_FAILURE does not leave the test, so one run shows all the problems of the database.
    for (const auto& p : loaded.problems) ADD_FAILURE() << p;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.path().filename().string().ends_with("-templates.xml")) continue;
        // The files are parsed a second time, independently of Load, so that a template left out
        // without a problem being told is still noticed.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(entry.path().c_str())) << entry.path();
        for (auto node : doc.child("Glabels-templates").children("Template")) {
            std::string name =
                std::string(node.attribute("brand").value()) + " " + node.attribute("part").value();
            EXPECT_TRUE(loaded.set.Find(name)) << name << " in " << entry.path();
            ++count;
        }
    }
    // Without a lower bound, a folder with no matching files would pass, since the loop above
    // would have checked nothing.
    EXPECT_GT(count, 500u);

    TemplateSet builtIn = TemplateSet::BuiltIn();
    for (const char* name : {"Avery L7160", "Avery 5160"}) {
        SCOPED_TRACE(name);
        const Template* fromDb = loaded.set.Find(name);
        const Template* ours = builtIn.Find(name);
        ASSERT_TRUE(fromDb && ours);
        EXPECT_EQ(fromDb->shape, pages::Shape::Rectangle);
        EXPECT_NEAR(fromDb->pageWidth, ours->pageWidth, 0.01);
        EXPECT_NEAR(fromDb->pageHeight, ours->pageHeight, 0.01);
        // The database's figures are rounded to points and differ from the maker's by a
        // fraction of a millimetre.
        const double mm = kPointsPerMm;
        // The width is allowed ten times the tolerance of the height, 1 mm against 0.1 mm.
        EXPECT_NEAR(fromDb->labelWidth, ours->labelWidth, 1 * mm);
        EXPECT_NEAR(fromDb->labelHeight, ours->labelHeight, 0.1 * mm);
        auto a = pages::PageLayout::Make(*fromDb, {}).Value();
        auto b = pages::PageLayout::Make(*ours, {}).Value();
        // The counts must agree before the loop, which reads both layouts with the one index.
        ASSERT_EQ(a.CellsPerPage(), b.CellsPerPage());
        for (long i = 0; i < a.CellsPerPage(); ++i) {
            EXPECT_NEAR(a.Cells()[i].x, b.Cells()[i].x, 1 * mm) << i;
            EXPECT_NEAR(a.Cells()[i].y, b.Cells()[i].y, 1 * mm) << i;
        }
    }
}

}  // namespace
