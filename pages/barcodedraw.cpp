#include "pages/barcodedraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text/utf8.h"

#ifdef VANTOREL_HAVE_PAGES
#include <zint.h>

#include <pango/pangocairo.h>
#endif

namespace pages {

#ifdef VANTOREL_HAVE_PAGES

namespace {

// zint's option for QR mask N: (N + 1) << 8; mask 3 (diagonal stripes).
constexpr int kQrMask = (3 + 1) << 8;

struct SymbolFree {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolFree>;

int ZintSymbology(Symbology symbology) {
    switch (symbology) {
        case Symbology::Qr:
            return BARCODE_QRCODE;
        case Symbology::DataMatrix:
            return BARCODE_DATAMATRIX;
        case Symbology::Code128:
            return BARCODE_CODE128;
        case Symbology::Ean13:
            return BARCODE_EANX;
        case Symbology::UpcA:
            return BARCODE_UPCA;
        case Symbology::Imb:
            return BARCODE_USPS_IMAIL;
        case Symbology::Kix:
            return BARCODE_KIX;
        case Symbology::Rm4scc:
            return BARCODE_RM4SCC;
        case Symbology::AusPost:
            return BARCODE_AUSPOST;
        case Symbology::JapanPost:
            return BARCODE_JAPANPOST;
        case Symbology::Leitcode:
            return BARCODE_DPLEIT;
        case Symbology::Identcode:
            return BARCODE_DPIDENT;
    }
    return BARCODE_QRCODE;
}

// zint's message without its number: "Error 452: Invalid length" gives "invalid length".
std::string Reason(const char* errtxt) {
    std::string text = errtxt;
    if (const std::size_t colon = text.find(": "); colon != std::string::npos && colon < 14)
        text.erase(0, colon + 2);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
        !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

struct Encoded {
    SymbolPtr symbol;
    std::string fault;
};

// A 2D code is drawn from zint's matrix of modules, so it is encoded without the vector output
// (which takes three times as long as the encoding); a linear code from its vector output.
Encoded EncodeOnce(Symbology symbology, std::string_view data) {
    Encoded e{SymbolPtr(ZBarcode_Create()), {}};
    zint_symbol* s = e.symbol.get();
    if (!s) {
        e.fault = "out of memory";
        return e;
    }
    const bool matrix = InfoOf(symbology).matrix;
    s->symbology = ZintSymbology(symbology);
    s->input_mode = UNICODE_MODE;
    s->output_options = BARCODE_QUIET_ZONES | COMPLIANT_HEIGHT;
    s->show_hrt = InfoOf(symbology).digits ? 1 : 0;
    if (symbology == Symbology::DataMatrix) s->option_3 = DM_SQUARE;
    // QR: one fixed mask (any mask is read alike) instead of trying all eight, which takes ten
    // times as long as the rest of the encoding.
    if (symbology == Symbology::Qr) s->option_3 = kQrMask;
    if (symbology == Symbology::Code128) s->height = 40;  // 10 mm at 0.25 mm a module
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const int length = static_cast<int>(data.size());
    const int status = matrix ? ZBarcode_Encode(s, bytes, length)
                              : ZBarcode_Encode_and_Buffer_Vector(s, bytes, length, 0);
    if (status >= ZINT_ERROR || status == ZINT_WARN_NONCOMPLIANT || (!matrix && !s->vector))
        e.fault = Reason(s->errtxt);
    return e;
}

// The code of the data, its own check digit compared where zint would take only the digits
// before it (Leitcode and Identcode).
Encoded Encode(Symbology symbology, std::string_view data) {
    const std::string code = CodeData(data);
    const std::size_t plain = symbology == Symbology::Leitcode    ? 13
                              : symbology == Symbology::Identcode ? 11
                                                                  : 0;
    if (plain == 0 || code.size() != plain + 1) return EncodeOnce(symbology, code);
    Encoded e = EncodeOnce(symbology, std::string_view(code).substr(0, plain));
    if (!e.fault.empty()) return e;
    const char* text = reinterpret_cast<const char*>(e.symbol->text);
    const std::size_t length = std::char_traits<char>::length(text);
    if (length == 0 || text[length - 1] != code.back())
        e.fault = std::string("invalid check digit '") + code.back() + "', expecting '" +
                  (length ? text[length - 1] : '?') + "'";
    return e;
}

// The quiet zone zint puts round a 2D code, in modules.
int QuietModules(Symbology symbology) { return symbology == Symbology::Qr ? 4 : 1; }

// How the drawing sits in the strip: its scale (points a unit: a module of a 2D code, a unit of
// the vector output of a linear one) and whether it is turned to run upwards (a linear code at
// the left or right).
struct Fit {
    double scale = 0;
    bool turned = false;
    double length = 0, depth = 0;  // in points, along and across the bars' run, quiet zones in
};

Fit FitOf(const BarcodeChoice& choice, const zint_symbol& s, const Rect& strip) {
    const SymbologyInfo& info = InfoOf(choice.symbology);
    Fit f;
    double width = 0, height = 0;  // in units
    if (info.matrix) {
        const int quiet = 2 * QuietModules(choice.symbology);
        width = s.width + quiet;
        height = s.rows + quiet;
        f.scale = std::min(strip.width, strip.height) / std::max(width, height);
    } else {
        width = s.vector->width;
        height = s.vector->height;
        f.scale = info.unitMm * kPointsPerMm;
        f.turned = choice.place == BarcodePlace::Left || choice.place == BarcodePlace::Right;
    }
    f.length = width * f.scale;
    f.depth = height * f.scale;
    return f;
}

// The module of a 2D code of width modules (its quiet zone in) in the strip, in points.
double ModuleIn(const Rect& strip, int width) {
    return std::min(strip.width, strip.height) / width;
}

// QR at error correction level L holds this many data codewords, versions 1 to 40.
constexpr std::array<short, 40> kQrDataCodewords{
    19,   34,   55,   80,   108,  136,  156,  194,  232,  274,  324,  370,  428,  461,
    523,  589,  647,  721,  795,  861,  932,  1006, 1094, 1174, 1276, 1370, 1468, 1531,
    1631, 1735, 1843, 1955, 2071, 2191, 2306, 2434, 2566, 2702, 2812, 2956};

// The widest QR, in modules, that zint can make of the data: its UTF-8 bytes all in byte mode
// behind an ECI, at level L (zint packs data at least as tightly and raises the level only
// where the size stays). Nothing for data past the largest QR or not UTF-8.
std::optional<int> QrWidthAtMost(std::string_view data) {
    bool cut = false;
    if (platform::Utf8Prefix(data, cut) != data.size()) return std::nullopt;
    for (std::size_t version = 1; version <= kQrDataCodewords.size(); ++version) {
        const std::size_t countBits = version < 10 ? 8 : 16;
        const std::size_t bits = 12 + 4 + countBits + 8 * data.size();
        if (bits <= 8 * std::size_t(kQrDataCodewords[version - 1]))
            return 17 + 4 * static_cast<int>(version);
    }
    return std::nullopt;
}

bool Dark(const zint_symbol& s, int row, int column) {
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// The encoder's rectangles, each as a line of its thickness along its longer side: a PDF or
// PostScript stroke keeps the drawing's own units (whole modules, mostly), so a page of codes is
// a small part of the bytes that filled rectangles in page points would be. One stroke for each
// thickness: a matrix code's modules are all one, a linear code's bars a few.
void DrawRectangles(cairo_t* cr, const zint_vector& v) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    std::vector<float> thicknesses;
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
        if (r->colour >= 0 && r->colour != 7) continue;  // only the foreground (or black)
        const float thickness = std::min(r->width, r->height);
        if (std::find(thicknesses.begin(), thicknesses.end(), thickness) == thicknesses.end())
            thicknesses.push_back(thickness);
    }
    for (const float thickness : thicknesses) {
        cairo_new_path(cr);
        for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
            if ((r->colour >= 0 && r->colour != 7) || std::min(r->width, r->height) != thickness)
                continue;
            if (r->width >= r->height) {
                cairo_move_to(cr, r->x, r->y + r->height / 2);
                cairo_rel_line_to(cr, r->width, 0);
            } else {
                cairo_move_to(cr, r->x + r->width / 2, r->y);
                cairo_rel_line_to(cr, 0, r->height);
            }
        }
        cairo_set_line_width(cr, thickness);
        cairo_stroke(cr);
    }
}

std::string Mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", points / kPointsPerMm);
    return text;
}

}  // namespace

platform::Result<void> BarcodeFault(const BarcodeChoice& choice, std::string_view data,
                                    const Rect& strip) {
    if (platform::Result<void> fault = DataFault(choice.symbology, data); !fault) return fault;
    const bool matrix = InfoOf(choice.symbology).matrix;
    const double minModule = kMinMatrixModuleMm * kPointsPerMm;
    // Most QR codes are settled by their length alone, without encoding them.
    if (choice.symbology == Symbology::Qr)
        if (const std::optional<int> width = QrWidthAtMost(CodeData(data));
            width && ModuleIn(strip, *width + 2 * QuietModules(Symbology::Qr)) >= minModule)
            return {};
    Encoded e = Encode(choice.symbology, data);
    if (!e.fault.empty()) return platform::Refusal(e.fault);
    const Fit f = FitOf(choice, *e.symbol, strip);
    if (matrix) {
        if (f.scale < minModule)
            return platform::Refusal("too much data for the strip: its modules would be " +
                                     Mm(f.scale) + " mm, at least " + Mm(minModule) +
                                     " mm are read");
        return {};
    }
    const double room = f.turned ? strip.height : strip.width;
    if (f.length > room + 0.01)
        return platform::Refusal("the code is " + Mm(f.length) + " mm long, the label has " +
                                 Mm(room) + " mm");
    return {};
}

// A 2D code's dark modules in module units, as few rectangles as a greedy cover finds: from
// each dark module not yet covered, the larger of the rectangle grown right then down and the
// one grown down then right, then grown every way it can (over covered modules too: they
// overlap in one colour). Each is a line along its longer side, as thick as its shorter, one
// stroke for each thickness: a PDF or PostScript stroke is a move and a line a rectangle, a
// fill twice that. Every edge stays on the modules' own edges.
void DrawModules(cairo_t* cr, const zint_symbol& s) {
    const int rows = s.rows, width = s.width;
    std::vector<char> covered(std::size_t(rows) * std::size_t(width), 0);
    const auto at = [width](int row, int column) { return std::size_t(row) * width + column; };
    const auto darkRow = [&s](int row, int from, int to) {
        for (int column = from; column < to; ++column)
            if (!Dark(s, row, column)) return false;
        return true;
    };
    const auto darkColumn = [&s](int column, int from, int to) {
        for (int row = from; row < to; ++row)
            if (!Dark(s, row, column)) return false;
        return true;
    };
    struct Block {
        int column, row, across, down;  // in modules
    };
    std::vector<Block> blocks;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < width; ++column) {
            if (covered[at(row, column)] || !Dark(s, row, column)) continue;
            Block wide{column, row, 1, 1}, tall{column, row, 1, 1};
            while (column + wide.across < width && Dark(s, row, column + wide.across))
                ++wide.across;
            while (row + wide.down < rows && darkRow(row + wide.down, column, column + wide.across))
                ++wide.down;
            while (row + tall.down < rows && Dark(s, row + tall.down, column)) ++tall.down;
            while (column + tall.across < width &&
                   darkColumn(column + tall.across, row, row + tall.down))
                ++tall.across;
            Block b = wide.across * wide.down >= tall.across * tall.down ? wide : tall;
            // Grown up and left too, over modules already covered, so that it overlaps the
            // blocks it meets instead of abutting them: a rasteriser that snaps each stroke's
            // edges to its pixels may leave a light seam between two that abut.
            for (bool grew = true; grew;) {
                grew = false;
                if (b.row > 0 && darkRow(b.row - 1, b.column, b.column + b.across))
                    --b.row, ++b.down, grew = true;
                if (b.column > 0 && darkColumn(b.column - 1, b.row, b.row + b.down))
                    --b.column, ++b.across, grew = true;
                if (b.row + b.down < rows && darkRow(b.row + b.down, b.column, b.column + b.across))
                    ++b.down, grew = true;
                if (b.column + b.across < width &&
                    darkColumn(b.column + b.across, b.row, b.row + b.down))
                    ++b.across, grew = true;
            }
            for (int r = b.row; r < b.row + b.down; ++r)
                std::fill(covered.begin() + long(at(r, b.column)),
                          covered.begin() + long(at(r, b.column + b.across)), 1);
            blocks.push_back(b);
        }
    }
    // A picture (PNG, SVG) gets the blocks as one filled path: an antialiased edge where two
    // strokes meet would be painted twice, a shade darker. A printed page's strokes are
    // rasterised without it, or snapped to the printer's pixels.
    const cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
    if (target != CAIRO_SURFACE_TYPE_PDF && target != CAIRO_SURFACE_TYPE_PS) {
        cairo_new_path(cr);
        for (const Block& b : blocks) cairo_rectangle(cr, b.column, b.row, b.across, b.down);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    std::vector<int> thicknesses;
    for (const Block& b : blocks)
        if (const int t = std::min(b.across, b.down);
            std::find(thicknesses.begin(), thicknesses.end(), t) == thicknesses.end())
            thicknesses.push_back(t);
    for (const int thickness : thicknesses) {
        cairo_new_path(cr);
        for (const Block& b : blocks) {
            if (std::min(b.across, b.down) != thickness) continue;
            if (b.across >= b.down) {
                cairo_move_to(cr, b.column, b.row + b.down / 2.0);
                cairo_rel_line_to(cr, b.across, 0);
            } else {
                cairo_move_to(cr, b.column + b.across / 2.0, b.row);
                cairo_rel_line_to(cr, 0, b.down);
            }
        }
        cairo_set_line_width(cr, thickness);
        cairo_stroke(cr);
    }
}

void DrawBarcode(cairo_t* cr, const BarcodeChoice& choice, std::string_view data, const Rect& strip,
                 const std::string& fontFamily) {
    Encoded e = Encode(choice.symbology, data);
    if (!e.fault.empty()) return;
    const zint_symbol& symbol = *e.symbol;
    const Fit f = FitOf(choice, symbol, strip);
    cairo_save(cr);
    if (f.turned) {
        // Turned a quarter to the left: the code runs up the strip, its bars across it.
        cairo_translate(cr, strip.x + (strip.width - f.depth) / 2,
                        strip.y + (strip.height + f.length) / 2);
        cairo_rotate(cr, -M_PI / 2);
    } else {
        cairo_translate(cr, strip.x + (strip.width - f.length) / 2,
                        strip.y + (strip.height - f.depth) / 2);
    }
    cairo_scale(cr, f.scale, f.scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (InfoOf(choice.symbology).matrix) {
        const int quiet = QuietModules(choice.symbology);
        cairo_translate(cr, quiet, quiet);
        DrawModules(cr, symbol);
        cairo_restore(cr);
        return;
    }
    const zint_vector& v = *symbol.vector;
    DrawRectangles(cr, v);
    if (v.strings) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        cairo_font_options_destroy(options);
        for (const zint_vector_string* s = v.strings; s; s = s->next) {
            PangoFontDescription* font = pango_font_description_new();
            pango_font_description_set_family(font, fontFamily.c_str());
            pango_font_description_set_absolute_size(font, s->fsize * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            pango_layout_set_text(layout, reinterpret_cast<const char*>(s->text), s->length);
            PangoRectangle ink, logical;
            pango_layout_get_extents(layout, &ink, &logical);
            const double width = double(logical.width) / PANGO_SCALE;
            const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
            const double x = s->halign == 1   ? s->x
                             : s->halign == 2 ? s->x - width
                                              : s->x - width / 2;
            cairo_move_to(cr, x, s->y - baseline);
            pango_cairo_show_layout(cr, layout);
        }
        g_object_unref(layout);
    }
    cairo_restore(cr);
}

#else

platform::Result<void> BarcodeFault(const BarcodeChoice& choice, std::string_view data,
                                    const Rect&) {
    return DataFault(choice.symbology, data);
}

#endif

}  // namespace pages
