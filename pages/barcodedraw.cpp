#include "pages/barcodedraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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

Encoded EncodeOnce(Symbology symbology, std::string_view data) {
    Encoded e{SymbolPtr(ZBarcode_Create()), {}};
    zint_symbol* s = e.symbol.get();
    if (!s) {
        e.fault = "out of memory";
        return e;
    }
    s->symbology = ZintSymbology(symbology);
    s->input_mode = UNICODE_MODE;
    s->output_options = BARCODE_QUIET_ZONES | COMPLIANT_HEIGHT;
    s->show_hrt = InfoOf(symbology).digits ? 1 : 0;
    if (symbology == Symbology::DataMatrix) s->option_3 = DM_SQUARE;
    // QR: one fixed mask (any mask is to standard) instead of trying all eight, which takes
    // ten times as long as the rest of the encoding.
    if (symbology == Symbology::Qr) s->option_3 = kQrMask;
    if (symbology == Symbology::Code128) s->height = 40;  // 10 mm at 0.25 mm a module
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), 0);
    if (status >= ZINT_ERROR || status == ZINT_WARN_NONCOMPLIANT || !s->vector)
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

// How the drawing sits in the strip: its scale (points a unit) and whether it is turned to
// run upwards (a linear code at the left or right).
struct Fit {
    double scale = 0;
    bool turned = false;
    double length = 0, depth = 0;  // in points, along and across the bars' run
};

Fit FitOf(const BarcodeSpec& spec, const zint_vector& v, const Rect& strip) {
    const SymbologyInfo& info = InfoOf(spec.symbology);
    Fit f;
    if (info.matrix) {
        f.scale = std::min(strip.width, strip.height) / v.width;
    } else {
        f.scale = info.unitMm * kPointsPerMm;
        f.turned = spec.place == BarcodePlace::Left || spec.place == BarcodePlace::Right;
    }
    f.length = v.width * f.scale;
    f.depth = v.height * f.scale;
    return f;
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

std::string BarcodeFault(const BarcodeSpec& spec, std::string_view data, const Rect& strip) {
    if (std::string fault = DataFault(spec.symbology, data); !fault.empty()) return fault;
    Encoded e = Encode(spec.symbology, data);
    if (!e.fault.empty()) return e.fault;
    const Fit f = FitOf(spec, *e.symbol->vector, strip);
    if (InfoOf(spec.symbology).matrix) {
        const double module = 2 * f.scale;
        if (module < kMinMatrixModuleMm * kPointsPerMm)
            return "too much data for the strip: its modules would be " + Mm(module) +
                   " mm, at least " + Mm(kMinMatrixModuleMm * kPointsPerMm) + " mm are read";
        return {};
    }
    const double room = f.turned ? strip.height : strip.width;
    if (f.length > room + 0.01)
        return "the code is " + Mm(f.length) + " mm long, the label has " + Mm(room) + " mm";
    return {};
}

void DrawBarcode(cairo_t* cr, const BarcodeSpec& spec, std::string_view data, const Rect& strip,
                 const std::string& fontFamily) {
    Encoded e = Encode(spec.symbology, data);
    if (!e.fault.empty()) return;
    const zint_vector& v = *e.symbol->vector;
    const Fit f = FitOf(spec, v, strip);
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

std::string BarcodeFault(const BarcodeSpec& spec, std::string_view data, const Rect&) {
    return DataFault(spec.symbology, data);
}

#endif

}  // namespace pages
