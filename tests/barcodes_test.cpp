// Barcodes on sheet labels, run in-process on real files: what is printed is rendered with
// pdftoppm and read back with zbarimg and dmtxread, the 4-state bars measured in the picture.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "pages/barcode.h"
#include "pages/barcodedraw.h"
#include "pages/layout.h"
#include "pages/render.h"
#include "tests/support/poppler.h"
#include "tests/support/tempdir.h"

#ifdef VANTOREL_HAVE_PAGES
#include <zint.h>

#include <cairo-pdf.h>
#endif

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

const char* const kL7160 = "sheet:\"Avery L7160\"";
const char* const kL7163 = "sheet:\"Avery L7163\"";  // 99.1 x 38.1 mm: room for an IMb

class Barcodes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
        if (!HaveTool("pdftoppm") || !HaveTool("pdftotext")) GTEST_SKIP() << "no poppler-utils";
        const std::string config = (dir / "config").string();
        context.env = [config](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_CONFIG_HOME") return config;
            return std::nullopt;
        };
        ports.emplace(prn::PerPort<std::string>{Path("LPT1.PRN"), ""});
    }

    Outcome Run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        int status = app::RunCommand(app::ParseCommandLine(args), *ports, files, out, err, context);
        return {status, out.str(), err.str()};
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // The first label of the PDF's first page at dpi, as a PNG file; cell in points.
    std::string FirstLabelPng(const std::string& pdf, const std::string& sheet, int dpi) {
        const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
        auto layout = pages::PageLayout::Make(*set.Find(sheet), {});
        const pages::Rect cell = layout.Value().Cells()[0];
        const auto px = [dpi](double points) { return std::to_string(int(points * dpi / 72)); };
        const std::string stem = Path("label");
        RunForOutput("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile -f 1 -l 1 -x " +
                     px(cell.x) + " -y " + px(cell.y) + " -W " + px(cell.width) + " -H " +
                     px(cell.height) + " '" + pdf + "' '" + stem + "'");
        return stem + ".png";
    }

    TempDir dir;
    app::CommandContext context;
    std::optional<prn::Ports> ports;
    dos::Files files;
};

TEST_F(Barcodes, WhatIsPrintedDecodesToTheRowsData) {
    if (!HaveTool("zbarimg") || !HaveTool("dmtxread")) GTEST_SKIP() << "no zbar-tools, dmtx-utils";
    struct Case {
        const char* symbology;
        std::string data, read;  // what the row holds, what the reader gives back
    } cases[] = {
        {"qr", "https://example.org/Grüße?x=1\nline two",
         "QR-Code:https://example.org/Grüße?x=1\nline two"},
        {"code128", "ABC-1234/xyz", "CODE-128:ABC-1234/xyz"},
        {"ean13", "501234567890", "EAN-13:5012345678900"},
        {"upca", "03600029145", "EAN-13:0036000291452"},  // zbar reads a UPC-A as its EAN-13
        {"datamatrix", "Größe 42\nzwei",
         "Gr\xF6\xDF"
         "e 42\nzwei"},  // dmtxread: Latin-1 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbology);
        std::string quoted;
        for (char ch : c.data) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        const std::string list =
            dir.Write("list.csv", "Name,Code\nAda Lovelace,\"" + quoted + "\"\n").string();
        const std::string pdf = Path(std::string(c.symbology) + ".pdf");
        const Outcome r = Run({"print", "-q", "--stock", kL7160, "--barcode", "{Code}",
                               "--symbology", c.symbology, "--line1", "{Name}", "-o", pdf, list});
        ASSERT_EQ(r.status, 0) << r.err;
        // The text is still there, beside the code, and the code is drawn, not a picture.
        EXPECT_NE(RunForOutput("pdftotext '" + pdf + "' -").find("Ada Lovelace"),
                  std::string::npos);
        EXPECT_EQ(RunForOutput("pdfimages -list '" + pdf + "' 2>&1 | tail -n +3"), "");
        const std::string png = FirstLabelPng(pdf, "Avery L7160", 300);
        std::string read;
        if (std::string(c.symbology) == "datamatrix") {
            read = RunForOutput("dmtxread -N1 '" + png + "' 2>/dev/null");
        } else {
            read = RunForOutput("zbarimg -q '" + png + "' 2>/dev/null");
            if (!read.empty() && read.back() == '\n') read.pop_back();
        }
        EXPECT_EQ(read, c.read);
    }
}

// A grey picture pdftoppm wrote (-gray, PGM).
struct Grey {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
    bool Dark(int x, int y) const { return px[std::size_t(y) * width + x] < 128; }
};

Grey ReadPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Grey g;
    int max = 0;
    in >> magic >> g.width >> g.height >> max;
    in.get();
    g.px.resize(std::size_t(g.width) * std::size_t(g.height));
    in.read(reinterpret_cast<char*>(g.px.data()), std::streamsize(g.px.size()));
    return g;
}

// The 4-state bars as the picture shows them, left to right: F (full), A (ascender), D
// (descender), T (tracker), from each bar's top and bottom against the tracker's.
std::string FourStateBars(const std::string& pgmPath, double* pitchInches, double* fullInches,
                          int dpi) {
    const Grey grey = ReadPgm(pgmPath);
    const int w = grey.width, h = grey.height;
    const auto dark = [&](int x, int y) { return grey.Dark(x, y); };
    // Each bar's columns: the runs of columns with any dark pixel.
    std::vector<std::pair<int, int>> bars;
    for (int x = 0; x < w; ++x) {
        bool any = false;
        for (int y = 0; y < h && !any; ++y) any = dark(x, y);
        if (any && (bars.empty() || bars.back().second != x - 1)) bars.push_back({x, x});
        if (any) bars.back().second = x;
    }
    std::vector<std::pair<int, int>> spans;  // each bar's top and bottom at its middle column
    for (const auto& [from, to] : bars) {
        const int x = (from + to) / 2;
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            if (dark(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
        spans.push_back({top, bottom});
    }
    if (spans.size() < 2) return {};
    int top = h, bottom = 0;
    for (const auto& [t, b] : spans) top = std::min(top, t), bottom = std::max(bottom, b);
    const int slack = (bottom - top) / 8;
    std::string out;
    for (const auto& [t, b] : spans) {
        const bool up = t <= top + slack, down = b >= bottom - slack;
        out += up && down ? 'F' : up ? 'A' : down ? 'D' : 'T';
    }
    *pitchInches = double(bars.back().first - bars.front().first) / (bars.size() - 1) / dpi;
    *fullInches = double(bottom - top + 1) / dpi;
    return out;
}

TEST_F(Barcodes, IntelligentMailBarsAreThePublishedExampleAtTheirStandardSize) {
    const std::string list =
        dir.Write("list.csv", "Name,Zip\nAda,01234567094987654321-01234567891\n").string();
    const std::string pdf = Path("imb.pdf");
    const Outcome r = Run({"print", "-q", "--stock", kL7163, "--barcode", "{Zip}", "--symbology",
                           "imb", "--line1", "{Name}", "-o", pdf, list});
    ASSERT_EQ(r.status, 0) << r.err;
    // The strip at the label's bottom holds the code alone: cut it out of the picture.
    const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
    const pages::Template& t = *set.Find("Avery L7163");
    auto layout = pages::PageLayout::Make(t, {});
    const pages::Rect cell = layout.Value().Cells()[0];
    auto split = pages::SplitForBarcode(t.textBox, {pages::Symbology::Imb});
    const pages::Rect strip = split.Value().strip;
    constexpr int kDpi = 600;
    const auto px = [](double points) { return std::to_string(int(points * kDpi / 72)); };
    RunForOutput("pdftoppm -r " + std::to_string(kDpi) + " -gray -singlefile -f 1 -l 1 -x " +
                 px(cell.x + strip.x) + " -y " + px(cell.y + strip.y) + " -W " + px(strip.width) +
                 " -H " + px(strip.height) + " '" + pdf + "' '" + Path("strip") + "'");
    double pitch = 0, full = 0;
    EXPECT_EQ(FourStateBars(Path("strip.pgm"), &pitch, &full, kDpi),
              "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA");
    EXPECT_NEAR(pitch, 1.0 / 22, 0.001);  // 22 bars to the inch
    EXPECT_GE(full, 0.125);
    EXPECT_LE(full, 0.165);
}

TEST_F(Barcodes, DataACodeCannotCarryIsTheFaultOfItsRowAndNothingIsWritten) {
    struct Case {
        const char* symbology;
        const char* data;
        std::string said;  // the start of the fault after "--barcode \"{Code}\": NAME: "
    } cases[] = {
        {"ean13", "1234567", "12 digits, or 13 with the check digit"},  // no EAN-8
        {"ean13", "501234567890+12", "12 digits, or 13"},               // no add-on
        {"ean13", "5012345678901", "invalid check digit '1', expecting '0'"},
        {"upca", "0360002914", "11 digits, or 12"},
        {"leitcode", "213241234564", "13 digits, or 14"},  // zint would pad it
        {"leitcode", "21324123456453", "invalid check digit '3', expecting '2'"},
        {"identcode", "5631024303", "11 digits, or 12"},
        {"imb", "0123456709498765432101234567891", "invalid length for tracking code"},
        {"code128", "A\nB", "a line break"},
        {"qr", "", "no data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbology) + " " + c.data);
        std::string quoted = std::string("\"") + c.data + "\"";
        const std::string list =
            dir.Write("list.csv", std::string("Name,Code\nok,5012345678900\nbad,") + quoted + "\n")
                .string();
        const Outcome r = Run({"print", "--stock", kL7163, "--barcode", "{Code}", "--symbology",
                               c.symbology, "-o", Path("out.pdf"), list});
        EXPECT_EQ(r.status, 1);
        const std::string prefix = "--barcode \"{Code}\": " + std::string(c.symbology) + ": ";
        EXPECT_NE(r.err.find(prefix + c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(":3: " + prefix), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.pdf")));
    }
    // Many rows at fault: the first ten, then the count.
    std::string csv = "Name,Code\n";
    for (int i = 0; i < 13; ++i) csv += "n,12345\n";
    const std::string list = dir.Write("many.csv", csv).string();
    const Outcome r = Run({"print", "--stock", kL7160, "--barcode", "{Code}", "--symbology",
                           "ean13", "-o", Path("out.pdf"), list});
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 11) << r.err;
    EXPECT_NE(r.err.find(": 3 more rows: --barcode \"{Code}\": ean13: "), std::string::npos)
        << r.err;
}

TEST_F(Barcodes, UsageFaults) {
    const std::string list = dir.Write("list.csv", "Name,Zip\nAda,12345\n").string();
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--stock", "continuous", "--barcode", "{Zip}"},
         "--barcode is for sheet and roll stock (--stock); continuous stock prints text"},
        {{"--stock", kL7160, "--barcode", "{Zip}", "--symbology", "imb"},
         "--barcode: imb is 80.1 mm long, the labels have 60.5 mm across for it"},
        {{"--stock", "roll:40x12", "--barcode", "{Zip}", "--symbology", "ean13"},
         "--barcode: ean13 needs a strip"},
        {{"--stock", kL7160, "--barcode", "{Zip}", "--symbology", "pdf417"},
         "--symbology \"pdf417\" is not a code that \"vantorel barcodes\" lists"},
        {{"--stock", kL7160, "--barcode", "{Zip", "--symbology", "qr"}, "--barcode: a \"{\""},
        {{"--stock", kL7160, "--barcode", "{Zip}", "--barcode-place", "middle"},
         "--barcode-place \"middle\" is not bottom, right, top or left"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"print", "-o", Path("out.pdf")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(list);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // A column the list lacks is the list's fault, with the nearest name.
    const Outcome r =
        Run({"print", "--stock", kL7160, "--barcode", "{Zipp}", "-o", Path("out.pdf"), list});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(":1: --barcode \"{Zipp}\": qr: no column \"Zipp\""), std::string::npos)
        << r.err;
}

TEST_F(Barcodes, TheSettingsCodeTakesTheLabelsOwnLinesAndEveryPlaceKeepsTheTextBeside) {
    if (!HaveTool("zbarimg")) GTEST_SKIP() << "no zbar-tools";
    context.settings.barcodeTemplate = "{line1}/{line2}";
    context.settings.barcodeSymbology = pages::Symbology::Qr;
    const std::string list = dir.Write("list.csv", "Name,Town\nAda Lovelace,London\n").string();
    for (const char* place : {"bottom", "right", "top", "left"}) {
        SCOPED_TRACE(place);
        const std::string pdf = Path(std::string(place) + ".pdf");
        const Outcome r = Run({"print", "-q", "--stock", kL7160, "--barcode-place", place,
                               "--line1", "{Name}", "--line2", "{Town}", "-o", pdf, list});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string read =
            RunForOutput("zbarimg -q '" + FirstLabelPng(pdf, "Avery L7160", 300) + "'");
        EXPECT_EQ(read, "QR-Code:Ada Lovelace/London\n");
        // The words stay clear of the strip.
        const pages::TemplateSet set = pages::TemplateSet::BuiltIn();
        const pages::Template& t = *set.Find("Avery L7160");
        auto split =
            pages::SplitForBarcode(t.textBox, {pages::Symbology::Qr, *pages::PlaceOfName(place)});
        const pages::Rect strip = split.Value().strip;
        auto layout = pages::PageLayout::Make(t, {});
        const pages::Rect cell = layout.Value().Cells()[0];
        for (const PdfWord& w : PdfWords(pdf)) {
            if (w.text != "Lovelace") continue;
            const bool clear =
                w.xMax <= cell.x + strip.x || w.xMin >= cell.x + strip.x + strip.width ||
                w.yMax <= cell.y + strip.y || w.yMin >= cell.y + strip.y + strip.height;
            EXPECT_TRUE(clear) << w.xMin << "," << w.yMin;
        }
    }
    // On continuous stock the settings' code is left out, not a fault.
    EXPECT_EQ(Run({"print", "-q", "--stock", "continuous", "-o", Path("out.prn"), list}).status, 0);
}

TEST(BarcodesCommand, ListsEveryCodeWithItsData) {
    std::ostringstream out, err;
    std::optional<prn::Ports> ports;
    ports.emplace(prn::PerPort<std::string>{"/dev/null", ""});
    dos::Files files;
    ASSERT_EQ(app::RunCommand(app::ParseCommandLine({"barcodes"}), *ports, files, out, err,
                              app::CommandContext{}),
              0);
    const std::string listing = "\n" + out.str();
    for (const char* name : {"qr", "datamatrix", "code128", "ean13", "upca", "imb", "kix", "rm4scc",
                             "auspost", "japanpost", "leitcode", "identcode"})
        EXPECT_NE(listing.find(std::string("\n") + name + " "), std::string::npos) << name << "\n"
                                                                                   << listing;
    EXPECT_NE(listing.find("ean13       12 digits, or 13 with the check digit\n"),
              std::string::npos)
        << listing;
}

#ifdef VANTOREL_HAVE_PAGES
// Every pixel of the drawn matrix, at a whole number of pixels a module, is the colour of its
// module, in a picture (one fill) and on a printed page (its strokes): nothing dark is left out,
// nothing light painted, no edge moved. Error correction would let a decoder read past a few
// wrong modules; this does not.
TEST(DrawModules, PaintsExactlyTheDarkModules) {
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
    const std::vector<std::vector<std::string>> matrices = {
        {"#"},
        {"##.#", "#..#", "####"},  // a ring with a gap: rows and columns both
        {".#.", "###", ".#."},     // a plus: the wide and the tall cover overlap
        {"#.#.#", ".#.#.", "#.#.#", ".#.#."},
        {"###..", "###..", "#####", "..###", "..###"},  // blocks that meet at a corner
        {"#######", "#.....#", "#.###.#", "#.###.#", "#.###.#", "#.....#", "#######"},
    };
    constexpr int kPixels = 4;  // a module, in pixels of the picture and points of the page
    TempDir dir;
    for (const auto& rows : matrices) {
        SCOPED_TRACE(testing::PrintToString(rows));
        zint_symbol* symbol = ZBarcode_Create();
        symbol->rows = int(rows.size());
        symbol->width = int(rows[0].size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == '#') symbol->encoded_data[r][c >> 3] |= 1 << (c & 7);
        const int w = (symbol->width + 2) * kPixels, h = (symbol->rows + 2) * kPixels;
        const auto draw = [&](cairo_surface_t* surface) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_scale(cr, kPixels, kPixels);
            cairo_translate(cr, 1, 1);
            pages::DrawModules(cr, *symbol);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        };
        const auto wrong = [&](const std::function<bool(int, int)>& dark) {
            int count = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int r = y / kPixels - 1, c = x / kPixels - 1;
                    const bool module = r >= 0 && c >= 0 && r < symbol->rows && c < symbol->width &&
                                        rows[r][c] == '#';
                    count += dark(x, y) != module;
                }
            return count;
        };
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        draw(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        EXPECT_EQ(wrong([&](int x, int y) { return data[y * stride + 4 * x] < 128; }), 0)
            << "picture";
        cairo_surface_destroy(picture);
        const std::string pdf = (dir / "code.pdf").string(), stem = (dir / "code").string();
        cairo_surface_t* page = cairo_pdf_surface_create(pdf.c_str(), w, h);
        draw(page);
        cairo_surface_destroy(page);
        RunForOutput("pdftoppm -r 72 -gray -singlefile '" + pdf + "' '" + stem + "'");
        const Grey grey = ReadPgm(stem + ".pgm");
        ASSERT_EQ(grey.width, w);
        ASSERT_EQ(grey.height, h);
        EXPECT_EQ(wrong([&](int x, int y) { return grey.Dark(x, y); }), 0) << "page";
        ZBarcode_Delete(symbol);
    }
}

// The check passes a QR by its length where it can; it must agree with what zint makes of the
// data, on either side of each version's capacity, for the strip that just holds that version.
TEST(BarcodeFault, AQrFitsTheStripExactlyWhenZintsSymbolDoes) {
    const int dataCodewords[] = {19,   34,   55,   80,   108,  136,  156,  194,  232,  274,
                                 324,  370,  428,  461,  523,  589,  647,  721,  795,  861,
                                 932,  1006, 1094, 1174, 1276, 1370, 1468, 1531, 1631, 1735,
                                 1843, 1955, 2071, 2191, 2306, 2434, 2566, 2702, 2812, 2956};
    const auto zintWidth = [](const std::string& data) {
        zint_symbol* s = ZBarcode_Create();
        s->symbology = BARCODE_QRCODE;
        s->input_mode = UNICODE_MODE;
        s->option_3 = 1 << 8;  // one mask: the size is the same for all
        const int status = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()),
                                           int(data.size()));
        const int width = status < ZINT_ERROR ? s->width : 0;
        ZBarcode_Delete(s);
        return width;
    };
    const double minModule = pages::kMinMatrixModuleMm * pages::kPointsPerMm;
    for (int version = 1; version <= 40; ++version) {
        const int width = 17 + 4 * version, countBits = version < 10 ? 8 : 16;
        const double side = (width + 8) * minModule + 0.001;  // the quiet zone's 4 modules a side
        // Bytes zint cannot pack tighter than byte mode, with characters past Latin-1 (an ECI)
        // and without.
        for (const char* unit : {"a", "\xC3\xA9", "\xE2\x82\xAC"}) {
            const std::size_t unitBytes = std::char_traits<char>::length(unit);
            const int most = (8 * dataCodewords[version - 1] - 4 - countBits) / 8;
            for (const int bytes : {most - 12, most, most + 1}) {
                std::string data;
                while (data.size() + unitBytes <= std::size_t(bytes)) data += unit;
                SCOPED_TRACE("version " + std::to_string(version) + ", " +
                             std::to_string(data.size()) + " bytes of " + unit);
                const int made = zintWidth(data);
                const bool fits = made > 0 && made <= width;
                const platform::Result<void> fault =
                    pages::BarcodeFault({pages::Symbology::Qr}, data, {0, 0, side, side});
                EXPECT_EQ(bool(fault), fits)
                    << (fault ? "" : fault.Error().what) << " (zint: " << made << " modules)";
            }
        }
    }
}
#endif

}  // namespace
