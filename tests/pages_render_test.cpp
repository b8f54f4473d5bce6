#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <utility>

#include <gtest/gtest.h>

#include "pages/render.h"
#include "pages/stock.h"
#include "printing/pagejob.h"
#include "support/poppler.h"
#include "support/tempdir.h"

#ifdef VANTOREL_HAVE_PAGES
#include <cairo.h>
#include <pango/pangocairo.h>

#include "pages/unhinted.h"
#endif

using pages::kPointsPerMm;
using pages::RenderOptions;
using pages::Template;

namespace {

// Where a test's job goes: the file at path as the page commands write it (SVG and PNG: one per
// page), or, where sink is set, a byte sink that takes the bytes while it says true.
struct Output {
    pages::Format format = pages::Format::Pdf;
    std::string path;
    std::function<bool(std::string_view)> sink;
};

// A test's receiver as a byte sink; false is a failure of the receiving end.
class TestSink final : public platform::ByteSink, public pages::PageSinks {
public:
    explicit TestSink(std::function<bool(std::string_view)> take) : take_(std::move(take)) {}
    platform::Result<void> Write(std::string_view bytes) override {
        if (take_(bytes)) return {};
        return platform::Error{EIO, "the receiving end failed"};
    }
    platform::Result<void> Commit() override { return {}; }
    platform::Result<platform::ByteSink*> Page(long) override { return this; }

private:
    std::function<bool(std::string_view)> take_;
};

platform::Result<pages::RenderSummary> RenderTo(const pages::Template& t,
                                                const pages::RenderOptions& options,
                                                const Output& output,
                                                const std::vector<labels::Label>& labels,
                                                int copies = 1) {
    const auto draw = [&](const pages::Output& out) {
        return pages::RenderLabels(t, options, out, labels, copies);
    };
    if (output.sink) {
        TestSink sink(output.sink);
        return draw({output.format, &sink, &sink});
    }
    dos::Files files;
    return printing::DrawToFiles(files, output.path, output.format, options.previewPage > 0, draw);
}

using Word = PdfWord;
std::vector<Word> Words(const std::string& pdf) { return PdfWords(pdf); }
std::string Info(const std::string& file, const std::string& key) { return PdfInfo(file, key); }

// The third line is empty, so a label puts four words on the page: N007, S007, Street and T007 for
// n = 7.
labels::Label Numbered(int n) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d", n);
    return {std::string("N") + id, std::string("S") + id + " Street", "", std::string("T") + id};
}

// Returns a copy because the set ends with this function. An unknown name gives an empty template
// instead of a null pointer.
Template Sheet(const char* name) {
    const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
    const Template* t = set.Find(name);
    return t ? *t : Template{};
}

template <typename T>
T Ok(platform::Result<T> result) {
    // The failure is recorded but does not stop the test, which goes on with a default value. T
    // must therefore have a default constructor.
    if (!result) {
        ADD_FAILURE() << result.Error().what;
        return T{};
    }
    return std::move(result).Value();
}

// What a failed step says; empty when it did not fail.
template <typename T>
std::string Fault(const platform::Result<T>& result) {
    return result ? std::string() : result.Error().what;
}

class PagesRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    }
    void NeedPoppler() {
        if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    }
    std::string Path(const std::string& name) const { return (tmp_ / name).string(); }

    pages::RenderSummary Render(const Template& t, const RenderOptions& options,
                                const Output& output, int count, int copies = 1) {
        std::vector<labels::Label> job;
        for (int i = 0; i < count; ++i) job.push_back(Numbered(i));
        return Ok(RenderTo(t, options, output, job, copies));
    }

    TempDir tmp_;
};

// The words of a document by their text (each label's words are its own).
std::map<std::string, Word> ByText(const std::vector<Word>& words) {
    std::map<std::string, Word> found;
    // emplace keeps the first word of a given text and drops later ones, so words such as "Street"
    // cannot be used to find a particular label.
    for (const Word& w : words) found.emplace(w.text, w);
    return found;
}

// Must build its text as Numbered does: Id('S', 7) is S007, the first word of label 7's street
// line.
std::string Id(char kind, int n) {
    char id[16];
    std::snprintf(id, sizeof id, "%c%03d", kind, n);
    return id;
}

// Every label's words lie inside its cell's text box, on its page, its lines top to bottom.
TEST_F(PagesRender, EveryLabelLiesInItsCellOnItsPage) {
    NeedPoppler();
    for (const char* name : {"Avery L7160", "Avery 5160"}) {
        SCOPED_TRACE(name);
        Template t = Sheet(name);
        const std::string pdf = Path("sheet.pdf");
        const int count = t.LabelsPerSheet() + 4;
        auto summary = Render(t, {}, {pages::Format::Pdf, pdf, {}}, count);
        EXPECT_EQ(summary.pages, 2);
        EXPECT_EQ(summary.files, std::vector<std::string>{pdf});
        EXPECT_EQ(Info(pdf, "Pages"), "2");
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(Info(pdf, "Page size").c_str(), "%lf x %lf", &width, &height), 2);
        EXPECT_NEAR(width, t.pageWidth, 0.01);
        EXPECT_NEAR(height, t.pageHeight, 0.01);

        auto layout = pages::PageLayout::Make(t, {}).Value();
        std::vector<Word> all = Words(pdf);
        ASSERT_EQ(all.size(), std::size_t(count) * 4);  // N..., S... Street, T...
        auto words = ByText(all);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const pages::Rect& cell = layout.Cells()[i % t.LabelsPerSheet()];
            const double left = cell.x + t.textBox.x, top = cell.y + t.textBox.y;
            double lastBottom = 0;
            for (char kind : {'N', 'S', 'T'}) {
                auto it = words.find(Id(kind, i));
                ASSERT_NE(it, words.end()) << Id(kind, i);
                const Word& w = it->second;
                EXPECT_EQ(w.page, i / t.LabelsPerSheet());
                EXPECT_NEAR(w.xMin, left, 0.5);  // left-aligned in the margin
                EXPECT_LE(w.xMax, left + t.textBox.width);
                EXPECT_GE(w.yMin, top - 0.5);
                EXPECT_LE(w.yMax, top + t.textBox.height);
                EXPECT_GT(w.yMax, lastBottom);
                lastBottom = w.yMax;
            }
        }
    }
}

TEST_F(PagesRender, FirstAndOffsetMoveTheLabels) {
    NeedPoppler();
    Template t = Sheet("Avery L7160");
    // A full sheet without any shift, kept as the reference for where each cell's text normally
    // lies.
    Render(t, {}, {pages::Format::Pdf, Path("plain.pdf"), {}}, 21);
    RenderOptions moved;
    // The first label goes in cell 5, counted from 1, then 3 mm to the right and 2 mm up. That
    // leaves 17 cells on the first sheet for the 20 labels.
    moved.placement = {5, 3, -2};
    auto summary = Render(t, moved, {pages::Format::Pdf, Path("moved.pdf"), {}}, 20);
    EXPECT_EQ(summary.pages, 2);  // labels 5 to 21 of the first sheet, then 3 on the next
    auto plain = ByText(Words(Path("plain.pdf"))), shifted = ByText(Words(Path("moved.pdf")));
    // The job's label 1 is where label 5 of a whole sheet is, moved 3 mm right and 2 mm up;
    // label 18 starts the second sheet in its first cell.
    struct Case {
        // Labels and cells count from 0 here: label 0 starts in cell 4, label 16 takes the last
        // cell, 20, and label 17 begins page 1 in cell 0.
        int label, page, cellOnPlain;
    } cases[] = {{0, 0, 4}, {16, 0, 20}, {17, 1, 0}, {19, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // at throws when a word is not there, which fails the test instead of comparing against an
        // empty word.
        const Word& a = shifted.at(Id('N', c.label));
        const Word& b = plain.at(Id('N', c.cellOnPlain));
        EXPECT_EQ(a.page, c.page);
        EXPECT_NEAR(a.xMin - b.xMin, 3 * kPointsPerMm, 0.05);
        EXPECT_NEAR(a.yMin - b.yMin, -2 * kPointsPerMm, 0.05);
    }
}

TEST_F(PagesRender, OneFontSizeFitsTheLongestLine) {
    NeedPoppler();
    auto set = pages::TemplateSet::BuiltIn();
    const Template& l7160 = *set.Find("Avery L7160");
    const Template& l7173 = *set.Find("Avery L7173");
    auto size = [](const Template& t, std::vector<labels::Label> job) {
        pages::FontFit fit(t, pages::kDefaultFontFamily);
        for (const auto& label : job) fit.Add(label);
        return fit.Size();
    };
    EXPECT_EQ(Ok(size(l7173, {{"Ann", "Main St 1", "", "Town"}})), 12);
    EXPECT_EQ(Ok(size(l7173, {})), 12);
    // Trailing blanks are not text: they do not make the font smaller.
    EXPECT_EQ(Ok(size(l7173, {{"Ann" + std::string(37, ' '), "", "", ""}})), 12);

    // A full line sets the size of the whole job, and fills the label's width.
    const std::string full(40, 'W');
    std::vector<labels::Label> job = {{"Ann", "B", "C", "D"}, {"E", full, "F", "G"}};
    double fitted = Ok(size(l7160, job));
    EXPECT_LT(fitted, 12);
    EXPECT_GE(fitted, 6);
    const std::string pdf = Path("fit.pdf");
    auto summary = Ok(RenderTo(l7160, {}, {pages::Format::Pdf, pdf, {}}, job));
    EXPECT_EQ(summary.fontSize, fitted);
    auto words = ByText(Words(pdf));
    const auto& grid = l7160.layouts[0];
    const double right = grid.x0 + grid.dx + l7160.textBox.x + l7160.textBox.width;  // cell 2
    EXPECT_LE(words.at(full).xMax, right);
    EXPECT_GE(words.at(full).xMax, right - 40 * 0.6 * 0.1);  // sizes go in tenths of a point
    EXPECT_NEAR(words.at("Ann").yMax - words.at("Ann").yMin,
                words.at("B").yMax - words.at("B").yMin, 0.01);

    // Low labels are limited by four lines' height.
    double low = Ok(size(pages::RollTemplate(80, 18), {{"A", "B", "C", "D"}}));
    EXPECT_LT(low, 12);
    EXPECT_GE(low, 6);

    auto narrow = size(pages::RollTemplate(40, 30), {{"x", full, "", ""}});
    ASSERT_FALSE(narrow);
    EXPECT_EQ(Fault(narrow),
              "the line \"" + full +
                  "\" does not fit the labels of Roll 40x30 (36 x 26 mm for text) in 6 pt or more");
    auto flat = size(pages::RollTemplate(60, 10), {{"Ann", "Main St", "", ""}});
    ASSERT_FALSE(flat);
    EXPECT_EQ(Fault(flat),
              "four lines do not fit the labels of Roll 60x10 (58 x 8 mm for text) in 6 pt or more "
              "(the longest line is \"Main St\")");
}

// A fixed size is the job's size where every line fits at it; a label whose line is too wide,
// or whose lines are too many, is told by the check of its own lines and by the job.
TEST_F(PagesRender, AFixedSizeIsKeptOrTheLabelThatDoesNotFitIsTold) {
    const Template roll = pages::RollTemplate(60, 30);  // 56 x 26 mm for text
    const std::string room = "the labels of Roll 60x30 (56 x 26 mm for text)";
    struct Case {
        double size;
        labels::Label label;
        std::string fault;  // empty: it fits
    } cases[] = {
        {20, {"Ann Smith", "Main St 1", "", ""}, ""},
        {20,
         {"Ann", "Long Street Name 1", "", ""},
         "line 2 \"Long Street Name 1\" does not fit " + room + " at 20 pt"},
        {20, {"A", "B", "C", ""}, ""},
        {20, {"A", "B", "C", "D"}, "4 lines do not fit " + room + " at 20 pt"},
        // Empty lines at the end are no lines; one above a line with text is.
        {40, {"", "A", "", ""}, "2 lines do not fit " + room + " at 40 pt"},
        {40, {"Ab", "", "", ""}, ""},
        {7.5,
         {std::string(40, 'W'), "B", "C", "D"},
         "line 1 \"" + std::string(40, 'W') + "\" does not fit " + room + " at 7.5 pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.name + "/" + c.label.first);
        RenderOptions options;
        options.text.fontSize = c.size;
        const pages::LabelTextCheck check = pages::TextCheck(roll, options);
        ASSERT_TRUE(check);
        EXPECT_EQ(Fault(check(c.label)), c.fault);
        auto job = RenderTo(roll, options, {pages::Format::Pdf, Path("fixed.pdf"), {}},
                            {{"A", "", "", ""}, c.label});
        if (c.fault.empty()) {
            EXPECT_EQ(Ok(std::move(job)).fontSize, c.size);
        } else {
            ASSERT_FALSE(job);
            EXPECT_NE(Fault(job).find("not fit " + room), std::string::npos) << Fault(job);
            EXPECT_FALSE(std::filesystem::exists(Path("fixed.pdf")));
        }
        std::filesystem::remove(Path("fixed.pdf"));
    }
    // A code's strip is not the text's: the check is of what the code leaves.
    RenderOptions coded;
    coded.text.fontSize = 20;
    coded.barcode = pages::BarcodeChoice{pages::Symbology::Qr, pages::BarcodePlace::Right};
    EXPECT_NE(Fault(pages::TextCheck(roll, coded)({"Ann Smith", "", "", ""})), "");
    // At the fitted size a line is as long as fits at 6 pt; one longer is its label's fault.
    EXPECT_EQ(Fault(pages::TextCheck(roll, {})({std::string(40, 'W'), "", "", ""})), "");
    EXPECT_EQ(Fault(pages::TextCheck(roll, {})({"A", std::string(60, 'W'), "", ""})),
              "line 2 \"" + std::string(60, 'W') + "\" does not fit " + room + " in 6 pt or more");
}

#ifdef VANTOREL_HAVE_PAGES
// The width of text in points at 12 pt, laid out whole by pango with the metrics pages use.
double PangoWidth(const std::string& family, const std::string& text) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pages::UseUnhintedMetrics(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    return double(logical.width) / PANGO_SCALE;
}

// A line is as wide as pango lays it out whole, to its last unit, however its width is found:
// at the size where it just fills the text box it fits, a hair larger it does not.
TEST_F(PagesRender, ALineIsMeasuredAsPangoLaysItOut) {
    const Template roll = pages::RollTemplate(60, 30);
    const std::string mono = pages::kDefaultFontFamily, sans = "DejaVu Sans";
    const std::pair<std::string, std::string> cases[] = {
        {mono, "100000 Hauptstra\u00DFe"},
        {mono, "M\u00FCller Nr 1 \u00BD\u00B0 \u20AC5"},
        {mono, "\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2 \u041C\u043E\u0441\u043A\u0432\u0430"},
        {mono, "\u2554\u2550\u2550\u2557 \u2591\u2592\u2593 \u25A0"},
        {mono, "u\u0308ber a\u0301"},  // marks join the letter before them
        {mono, "\u05E9\u05DC\u05D5\u05DD and \u0634\u0643\u0631\u0627"},  // right to left
        {mono, "  leading blanks"},
        {sans, "AVAV WAW Ta To"},  // kerned pairs
        {sans, "M\u00FCller Nr 1"},
    };
    for (const auto& [family, line] : cases) {
        SCOPED_TRACE(family + ": " + line);
        const double width = PangoWidth(family, line);
        ASSERT_GT(width, 0);
        const double filling = roll.textBox.width * 12 / width;
        for (const auto& [size, fits] :
             {std::pair{filling * (1 - 1e-7), true}, std::pair{filling * (1 + 1e-7), false}}) {
            RenderOptions options;
            options.fontFamily = family;
            options.text.fontSize = size;
            EXPECT_EQ(pages::TextCheck(roll, options)({line, "", "", ""}).Ok(), fits) << size;
            pages::FontFit fit(roll, family, size);
            fit.Add({line, "", "", ""});
            EXPECT_EQ(bool(fit.Size()), fits) << size;
        }
    }
}
#endif

// Each align and valign puts the block of a label's lines where asked in the text box that
// its cell leaves it (an offset moving the cells, a code's strip taken), within a point.
TEST_F(PagesRender, AlignAndValignPlaceTheLinesInTheTextBox) {
    NeedPoppler();
    struct Stock {
        Template t;
        pages::Placement placement;
        std::optional<pages::BarcodeChoice> code;
        double size;
    };
    const Stock stocks[] = {
        {Sheet("Avery L7160"), {1, 1.5, -2}, std::nullopt, 0},
        {pages::RollTemplate(89, 36),
         {},
         pages::BarcodeChoice{pages::Symbology::Qr, pages::BarcodePlace::Left},
         10},
    };
    using pages::Align;
    using pages::VAlign;
    for (const Stock& stock : stocks) {
        SCOPED_TRACE(stock.t.Name());
        pages::Rect box = stock.t.textBox;
        if (stock.code) box = pages::SplitForBarcode(box, *stock.code).Value().text;
        // The job's second label: its cell is not the page's first on a sheet.
        auto layout = pages::PageLayout::Make(stock.t, stock.placement).Value();
        const pages::Rect& cell = layout.Cells()[1 % layout.Cells().size()];
        const double left = cell.x + box.x, top = cell.y + box.y;
        const double right = left + box.width, bottom = top + box.height;
        for (Align align : {Align::Left, Align::Centre, Align::Right})
            for (VAlign valign : {VAlign::Top, VAlign::Middle, VAlign::Bottom}) {
                SCOPED_TRACE(std::string(pages::AlignName(align)) + " " +
                             std::string(pages::VAlignName(valign)));
                RenderOptions options;
                options.placement = stock.placement;
                options.barcode = stock.code;
                options.text = {stock.size, align, valign};
                const std::string pdf = Path("placed.pdf");
                Ok(RenderTo(stock.t, options, {pages::Format::Pdf, pdf, {}},
                            {{"X", "", "", ""}, {"A1", "B1-LONGER", "", ""}}));
                std::map<std::string, Word> words;
                for (const Word& w : Words(pdf))
                    if (w.page == (stock.t.LabelsPerSheet() == 1 ? 1 : 0)) words.emplace(w.text, w);
                ASSERT_EQ(words.count("A1") + words.count("B1-LONGER"), 2u);
                const Word &first = words.at("A1"), &second = words.at("B1-LONGER");
                for (const Word& w : {first, second}) {
                    const double want = align == Align::Left ? w.xMin - left
                                        : align == Align::Centre
                                            ? (w.xMin + w.xMax) / 2 - (left + right) / 2
                                            : w.xMax - right;
                    EXPECT_NEAR(want, 0, 1) << w.text;
                }
                const double off = valign == VAlign::Top ? first.yMin - top
                                   : valign == VAlign::Middle
                                       ? (first.yMin + second.yMax) / 2 - (top + bottom) / 2
                                       : second.yMax - bottom;
                EXPECT_NEAR(off, 0, 1);
                EXPECT_LT(first.yMax, second.yMax);
            }
    }
}

TEST_F(PagesRender, FontFamiliesAreThoseFontconfigHas) {
    // fontconfig's own comparison: case and blanks aside; its generic names are families too.
    for (const char* known : {"DejaVu Sans Mono", "dejavusansmono", "DEJAVU SANS", "monospace"})
        EXPECT_TRUE(pages::FontFamilyFault(known)) << known;
    EXPECT_EQ(
        pages::FontFamilyFault("DejaVu Sans Mon")
            .Error()
            .what.rfind("\"DejaVu Sans Mon\" is not an installed font family; the closest are "
                        "DejaVu Sans Mono, ",
                        0),
        0u);
    // A name with a control character is shown escaped.
    const std::string evil = pages::FontFamilyFault("Evil\x1b]0;x\x07").Error().what;
    EXPECT_EQ(evil.rfind("$'Evil\\033]0;x\\a' is not", 0), 0u) << evil;
}

TEST_F(PagesRender, LabelBytesAreCodePage437) {
    NeedPoppler();
    const std::string pdf = Path("cp437.pdf");
    // A label file's bytes reach the page through their Unicode characters.
    const auto lines = labels::UnicodeLines({"M\x81ller",
                                             "Stra\xE1"
                                             "e 5",
                                             "\x9B"
                                             "12",
                                             "\x01"});
    Ok(RenderTo(Sheet("Avery L7163"), {}, {pages::Format::Pdf, pdf, {}},
                {{lines[0], lines[1], lines[2], lines[3]}}));
    auto words = ByText(Words(pdf));
    for (const char* w : {"Müller", "Straße", "¢12", "☺"}) EXPECT_TRUE(words.count(w)) << w;
}

TEST_F(PagesRender, StreamsToByteSinks) {
    Template t = Sheet("Avery 5163");
    for (auto [format, magic] :
         {std::pair{pages::Format::Pdf, "%PDF-"}, {pages::Format::PostScript, "%!PS"}}) {
        std::string bytes;
        auto summary = Render(t, {},
                              {format, "",
                               [&](std::string_view b) {
                                   bytes += b;
                                   return true;
                               }},
                              12);
        EXPECT_EQ(summary.pages, 2);
        EXPECT_TRUE(summary.files.empty());
        EXPECT_EQ(bytes.rfind(magic, 0), 0u) << magic;
    }
    // A receiver that stops ends the job with an error.
    std::vector<labels::Label> job(30, labels::Label{"A", "B", "C", "D"});
    auto failed =
        RenderTo(t, {}, {pages::Format::Pdf, "", [](std::string_view) { return false; }}, job);
    ASSERT_FALSE(failed);
    EXPECT_EQ(Fault(failed), "the receiving end failed");
    auto svg = pages::PageWriter::Open(t, {}, 10, {pages::Format::Svg, nullptr, nullptr});
    ASSERT_FALSE(svg);
    EXPECT_EQ(Fault(svg), "SVG and PNG pages are written to files, one per page");
}

TEST_F(PagesRender, FilesAreWholeOrLeftAsTheyWere) {
    Template t = Sheet("Avery 5163");
    // SVG: one file per page.
    auto summary = Render(t, {}, {pages::Format::Svg, Path("out.svg"), {}}, 11);
    EXPECT_EQ(summary.files, (std::vector<std::string>{Path("out-1.svg"), Path("out-2.svg")}));
    EXPECT_NE(tmp_.Read("out-2.svg").find("<svg"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "out.svg"));

    // A document replaces the file; a failed one leaves it as it was, and no temporary file.
    tmp_.Write("keep.pdf", "old");
    Render(t, {}, {pages::Format::Pdf, Path("keep.pdf"), {}}, 1);
    EXPECT_EQ(tmp_.Read("keep.pdf").rfind("%PDF-", 0), 0u);
    tmp_.Write("keep.png", "old");
    RenderOptions preview;
    preview.previewPage = 3;
    auto past = RenderTo(t, preview, {pages::Format::Png, Path("keep.png"), {}},
                         std::vector<labels::Label>(11));
    ASSERT_FALSE(past);
    EXPECT_EQ(Fault(past), "page 3 is past the last page (2)");
    EXPECT_EQ(tmp_.Read("keep.png"), "old");
    auto none = RenderTo(t, {}, {pages::Format::Pdf, Path("none.pdf"), {}}, {});
    EXPECT_EQ(Fault(none), "there are no labels to print");
    auto missing = RenderTo(t, {}, {pages::Format::Pdf, Path("no/such/dir.pdf"), {}},
                            std::vector<labels::Label>(1));
    EXPECT_EQ(Fault(missing),
              Path("no/such/dir.pdf") + ": cannot be written (No such file or directory)");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.Path()))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.pdf", "keep.png", "out-1.svg", "out-2.svg"}));
}

// The pages of SVG and PNG are put in place together: a page that cannot be written leaves none.
TEST_F(PagesRender, PageFilesArePutInPlaceTogether) {
    Template t = Sheet("Avery 5163");  // 10 labels a sheet
    std::filesystem::create_directory(tmp_ / "out-2.png");
    auto failed = RenderTo(t, {}, {pages::Format::Png, Path("out.png"), {}},
                           std::vector<labels::Label>(11, Numbered(1)));
    ASSERT_FALSE(failed);
    EXPECT_EQ(Fault(failed), Path("out-2.png") + ": cannot be written (Is a directory)");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.Path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"out-2.png"});
}

// A stop, whenever it is asked for (as the labels are read, as a page begins, before the files
// are put in place), gives the job up with nothing written and no temporary left.
TEST_F(PagesRender, AStoppedJobWritesNothing) {
    const Template t = Sheet("Avery 5163");  // 10 labels a sheet: 11 make two pages
    const std::vector<labels::Label> job(11, Numbered(1));
    for (const auto& [format, name] :
         {std::pair{pages::Format::Pdf, "keep.pdf"}, std::pair{pages::Format::Svg, "keep.svg"},
          std::pair{pages::Format::Png, "keep.png"}}) {
        SCOPED_TRACE(name);
        int asked = 0, stopAt = 0;  // stop from the stopAt-th question on (0: never)
        RenderOptions options;
        options.stopped = [&] { return ++asked >= stopAt && stopAt > 0; };
        const Output output{format, Path(name), {}};
        // A run that is not stopped tells how often the job asks.
        TempDir whole;
        ASSERT_TRUE(RenderTo(t, options, {format, (whole.Path() / name).string(), {}}, job));
        const int asks = asked;
        ASSERT_GT(asks, 2);
        for (int at : {1, asks / 2, asks}) {
            SCOPED_TRACE(at);
            tmp_.Write(name, "old");
            asked = 0;
            stopAt = at;
            auto stopped = RenderTo(t, options, output, job);
            ASSERT_FALSE(stopped);
            EXPECT_EQ(stopped.Error().code, EINTR);
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(tmp_.Path()))
                names.push_back(e.path().filename());
            EXPECT_EQ(names, std::vector<std::string>{name});
            EXPECT_EQ(tmp_.Read(name), "old");
            std::filesystem::remove(tmp_.Path() / name);
        }
    }
}

#ifdef VANTOREL_HAVE_PAGES

// A PNG read back: its size and the grey level of any pixel (0 black, 255 white).
class Picture {
public:
    // For a file it cannot read, cairo returns a surface in an error state, not a null pointer.
    // Check Ok before looking at pixels.
    explicit Picture(const std::string& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(surface_); }
    int Height() const { return cairo_image_surface_get_height(surface_); }
    // Rows are found by the stride, which may be more than the width times four. Shifting the
    // 32-bit value picks out the colours whatever the machine's byte order. x and y are not
    // checked, so they must lie inside the picture.
    int Grey(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
        return int((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
    }
    // The bounds of the pixels darker than limit inside [x0, x1) x [y0, y1): {x0, y0, x1, y1},
    // or all -1 when there are none.
    std::array<int, 4> Dark(int limit, int x0, int y0, int x1, int y1) const {
        std::array<int, 4> b = {-1, -1, -1, -1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Grey(x, y) < limit) {
                    // The first dark pixel starts the box and later ones widen it. Unlike the x1
                    // and y1 passed in, the last two numbers returned belong to a dark pixel
                    // themselves.
                    if (b[0] < 0) b = {x, y, x, y};
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x),
                         std::max(b[3], y)};
                }
        return b;
    }

    // The runs of pixel rows with something darker than limit in [x0, x1) x [y0, y1): the
    // lines of text there, each {first row, last row}.
    std::vector<std::pair<int, int>> Rows(int limit, int x0, int y0, int x1, int y1) const {
        std::vector<std::pair<int, int>> rows;
        for (int y = y0; y < y1; ++y) {
            bool dark = false;
            for (int x = x0; x < x1 && !dark; ++x) dark = Grey(x, y) < limit;
            if (!dark) continue;
            if (!rows.empty() && rows.back().second == y - 1)
                rows.back().second = y;
            else
                rows.push_back({y, y});
        }
        return rows;
    }

private:
    // Owned by this object and released in its destructor, so a Picture is passed on by reference.
    cairo_surface_t* surface_;
};

// Points to the nearest pixel: 72 points are 300 pixels at 300 dpi.
int Px(double points) { return int(std::lround(points * pages::kPngDpi / 72)); }

TEST_F(PagesRender, PngPagesHaveTheTextInsideTheTextBox) {
    Template roll = pages::RollTemplate(50, 25);
    // One label in two copies gives two pages on roll stock, and so two numbered files. The second
    // is examined.
    auto summary = Render(roll, {}, {pages::Format::Png, Path("roll.png"), {}}, 1, 2);
    EXPECT_EQ(summary.files, (std::vector<std::string>{Path("roll-1.png"), Path("roll-2.png")}));
    Picture png(Path("roll-2.png"));
    ASSERT_TRUE(png.Ok());
    // 50 mm are 590.55 pixels and 25 mm are 295.3, which become 591 and 296.
    EXPECT_EQ(png.Width(), 591);  // 50 mm at 300 dpi, rounded up
    EXPECT_EQ(png.Height(), 296);
    auto dark = png.Dark(128, 0, 0, png.Width(), png.Height());
    const pages::Rect& box = roll.textBox;
    EXPECT_GE(dark[0], Px(box.x));
    EXPECT_LE(dark[0], Px(box.x) + 8);  // a glyph's own side bearing
    EXPECT_GE(dark[1], Px(box.y));
    EXPECT_LE(dark[2], Px(box.x + box.width));
    EXPECT_LE(dark[3], Px(box.y + box.height));
}

// The PNG of a job draws what its PDF and SVG draw: the same rows of text in every label, each
// as wide and in the same place (lines centred in the middle too), as poppler and librsvg draw
// those documents at the same resolution.
TEST_F(PagesRender, PngDrawsTheLinesWherePdfAndSvgDo) {
    if (!HaveTool("pdftoppm") || !HaveTool("rsvg-convert"))
        GTEST_SKIP() << "no pdftoppm (poppler-utils) or rsvg-convert (librsvg2-bin)";
    const std::string dpi = std::to_string(int(pages::kPngDpi));
    RenderOptions centred;
    centred.text = {9, pages::Align::Centre, pages::VAlign::Middle};
    struct Case {
        Template t;
        RenderOptions options;
        bool accented = false;  // names beyond the label set: ř, Œ, €, Ł, ß
    };
    for (const auto& [t, options, accented] : {Case{Sheet("Avery L7160"), {}},
                                               {pages::RollTemplate(89, 28), {}},
                                               {Sheet("Avery L7160"), centred},
                                               {Sheet("Avery L7160"), {}, true}}) {
        SCOPED_TRACE(t.Name() + (options.text.fontSize > 0 ? " centred" : "") +
                     (accented ? " accented" : ""));
        // No descenders: none reaches the next line's row.
        std::vector<labels::Label> job;
        for (int i = 0; i < 3; ++i)
            if (accented)
                job.push_back({Id('N', i) + " Dvo\xC5\x99\xC3\xA1k", Id('S', i) + " \xC5\x92UVRE",
                               Id('C', i) + " \xE2\x82\xAC 5 \xC5\x81ODZ",
                               Id('Z', i) + " STRA\xC3\x9F"
                                            "E"});
            else
                job.push_back({Id('N', i) + " NAME", Id('S', i) + " STREET", Id('C', i) + " CITY",
                               Id('Z', i) + " 12345"});
        double fontSize = 0;
        for (pages::Format format : {pages::Format::Pdf, pages::Format::Svg, pages::Format::Png}) {
            const char* ending = format == pages::Format::Pdf   ? "pdf"
                                 : format == pages::Format::Svg ? "svg"
                                                                : "png";
            fontSize =
                Ok(RenderTo(t, options, {format, Path(std::string("job.") + ending), {}}, job))
                    .fontSize;
        }
        RunForOutput("pdftoppm -r " + dpi + " -f 1 -l 1 -png '" + Path("job.pdf") + "' '" +
                     Path("poppler") + "'");
        RunForOutput("rsvg-convert -d " + dpi + " -p " + dpi + " -b white -o '" +
                     Path("librsvg.png") + "' '" + Path("job-1.svg") + "'");
        const Picture png(Path("job-1.png")), pdf(Path("poppler-1.png")), svg(Path("librsvg.png"));
        ASSERT_TRUE(png.Ok() && pdf.Ok() && svg.Ok());
        ASSERT_EQ(pdf.Width(), png.Width());
        ASSERT_EQ(svg.Height(), png.Height());

        auto layout = pages::PageLayout::Make(t, {}).Value();
        const int onPage = std::min<int>(int(job.size()), t.LabelsPerSheet());
        for (int cell = 0; cell < onPage; ++cell) {
            SCOPED_TRACE(cell);
            const pages::Rect& c = layout.Cells()[std::size_t(cell)];
            auto rows = [&](const Picture& p) {
                return p.Rows(128, Px(c.x), Px(c.y), Px(c.x + c.width), Px(c.y + c.height));
            };
            const auto want = rows(pdf);
            ASSERT_EQ(want.size(), 4u);
            const int pitch = want[1].first - want[0].first;
            // A line's pitch is about 1.2 times the font's size.
            EXPECT_GE(pitch, Px(fontSize));
            EXPECT_LE(pitch, Px(fontSize * 1.5));
            // The columns of ink of a line's row.
            auto across = [&](const Picture& p, const std::pair<int, int>& row) {
                auto ink = p.Dark(128, Px(c.x), row.first, Px(c.x + c.width), row.second + 1);
                return std::pair{ink[0], ink[2]};
            };
            for (const auto& [name, got] : {std::pair{"PNG", rows(png)}, {"SVG", rows(svg)}}) {
                ASSERT_EQ(got.size(), want.size()) << name;
                const Picture& drawn = std::string(name) == "PNG" ? png : svg;
                for (std::size_t i = 0; i < want.size(); ++i) {
                    EXPECT_NEAR(got[i].first, want[i].first, 3) << name << " line " << i + 1;
                    EXPECT_NEAR(got[i].second, want[i].second, 3) << name << " line " << i + 1;
                    const auto [x0, x1] = across(drawn, got[i]);
                    const auto [w0, w1] = across(pdf, want[i]);
                    EXPECT_NEAR(x0, w0, 3) << name << " line " << i + 1;
                    EXPECT_NEAR(x1, w1, 3) << name << " line " << i + 1;
                }
            }
            if (options.text.align == pages::Align::Centre) {
                // Each line's ink is centred in the text box, the block in its height.
                const double middleX = c.x + t.textBox.x + t.textBox.width / 2;
                for (const auto& row : want) {
                    const auto [x0, x1] = across(pdf, row);
                    EXPECT_NEAR((x0 + x1) / 2.0, Px(middleX), Px(1.5));
                }
                EXPECT_NEAR((want.front().first + want.back().second) / 2.0,
                            Px(c.y + t.textBox.y + t.textBox.height / 2), Px(1.5));
            }
        }
    }
}

TEST_F(PagesRender, PreviewAndOutlinesShowTheCells) {
    Template t = Sheet("Avery L7160");
    auto layout = pages::PageLayout::Make(t, {}).Value();
    auto cellInside = [&](const Picture& png, int cell) {
        const pages::Rect& c = layout.Cells()[cell];
        const int in = Px(t.round) + 4;  // clear of the rounded corners' outline
        return png.Dark(250, Px(c.x) + in, Px(c.y) + in, Px(c.x + c.width) - in,
                        Px(c.y + c.height) - in);
    };
    auto leftEdge = [&](const Picture& png, int cell) {
        const pages::Rect& c = layout.Cells()[cell];
        return png.Grey(Px(c.x), Px(c.y + c.height / 2));
    };
    RenderOptions preview;
    preview.previewPage = 2;
    auto summary = Render(t, preview, {pages::Format::Png, Path("preview.png"), {}}, 25);
    EXPECT_EQ(summary.pages, 2);
    EXPECT_EQ(summary.files, std::vector<std::string>{Path("preview.png")});
    Picture png(Path("preview.png"));
    ASSERT_TRUE(png.Ok());
    EXPECT_NE(cellInside(png, 3)[0], -1);  // labels 22 to 25 fill cells 1 to 4 of page 2
    EXPECT_EQ(cellInside(png, 4)[0], -1);
    for (int cell : {0, 4, 20}) {
        int grey = leftEdge(png, cell);
        EXPECT_GT(grey, 150) << cell;  // light grey, not black
        EXPECT_LT(grey, 240) << cell;
    }

    RenderOptions outline;
    outline.outline = true;
    Render(t, outline, {pages::Format::Png, Path("outline.png"), {}}, 2);
    Picture outlined(Path("outline-1.png"));
    EXPECT_LT(leftEdge(outlined, 1), 100);
    EXPECT_EQ(leftEdge(outlined, 2), 255);  // a cell without a label has no outline
}

#else

TEST(PagesRenderStandIn, SaysThisBuildHasNoPages) {
    EXPECT_FALSE(pages::HavePageSupport());
    auto result = RenderTo(pages::RollTemplate(50, 25), {}, {pages::Format::Pdf, "x.pdf", {}},
                           std::vector<labels::Label>(1));
    EXPECT_EQ(Fault(result), pages::kNoPageSupport);
}

#endif

}  // namespace
