/* The floor of a list printed on Avery L7160 sheets with a QR code on each label: the rows (a
 * header line, four fields split at commas) streamed from stdin with getline, the first three
 * fields each a line of DejaVu Sans Mono 9.1 pt (the size fitted to the coded labels) drawn by a
 * PangoLayout in the label's text box, 21 labels to an A4 page, one PDF to argv[1]. With argv[2]
 * "qr" the fourth field is encoded by libzint (QR, mask 3, no vector output) and its dark modules
 * are filled at the label's right, in module units: a cairo_rectangle for each run of dark modules
 * in a row, one fill a code. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zint.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

enum { kAcross = 3, kDown = 7, kQuiet = 4 };
static const double kMm = 72 / 25.4;
static const double kPageWidth = 210, kPageHeight = 297; /* mm, as are the sizes below */
static const double kLeft = 7.21, kTop = 15.15, kStepX = 66.04, kStepY = 38.1;
static const double kWidth = 63.5, kHeight = 38.1, kMargin = 1.5;

static int Dark(const struct zint_symbol* s, int row, int column) {
    return (s->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

/* The code of data in the square strip of the given side, its corner at x, y (points). */
static int DrawCode(cairo_t* cr, const char* data, int length, double x, double y, double side) {
    struct zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_QRCODE;
    s->input_mode = UNICODE_MODE;
    s->option_3 = (3 + 1) << 8;
    if (ZBarcode_Encode(s, (const unsigned char*)data, length) >= ZINT_ERROR) {
        ZBarcode_Delete(s);
        return 1;
    }
    const double module = side / (s->width + 2 * kQuiet);
    cairo_save(cr);
    cairo_translate(cr, x + kQuiet * module, y + kQuiet * module);
    cairo_scale(cr, module, module);
    for (int row = 0; row < s->rows; ++row)
        for (int column = 0; column < s->width;) {
            if (!Dark(s, row, column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < s->width && Dark(s, row, end)) ++end;
            cairo_rectangle(cr, column, row, end - column, 1);
            column = end;
        }
    cairo_fill(cr);
    cairo_restore(cr);
    ZBarcode_Delete(s);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int coded = argc > 2 && !strcmp(argv[2], "qr");
    cairo_surface_t* surface =
        cairo_pdf_surface_create(argv[1], kPageWidth * kMm, kPageHeight * kMm);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Mono 9.1");
    pango_layout_set_font_description(layout, font);
    const double boxWidth = kWidth - 2 * kMargin, boxHeight = kHeight - 2 * kMargin;
    const double side = boxWidth / 2 < boxHeight ? boxWidth / 2 : boxHeight;
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    long cell = 0;
    int header = 1, failed = 0;
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (header) {
            header = 0;
            continue;
        }
        const int onPage = (int)(cell % (kAcross * kDown));
        if (onPage == 0 && cell > 0) cairo_show_page(cr);
        ++cell;
        const double x = (kLeft + kStepX * (onPage % kAcross) + kMargin) * kMm;
        const double top = (kTop + kStepY * (onPage / kAcross) + kMargin) * kMm;
        double y = top;
        cairo_set_source_rgb(cr, 0, 0, 0);
        char* field = line;
        for (int i = 0; i < 4 && field; ++i) {
            char* end = memchr(field, ',', (size_t)(line + length - field));
            const int size = (int)((end ? end : line + length) - field);
            if (i == 3) {
                if (coded)
                    failed |= DrawCode(cr, field, size, x + (boxWidth - side) * kMm,
                                       top + (boxHeight - side) / 2 * kMm, side * kMm);
                break;
            }
            pango_layout_set_text(layout, field, size);
            int height;
            pango_layout_get_size(layout, NULL, &height);
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, layout);
            y += (double)height / PANGO_SCALE;
            field = end ? end + 1 : NULL;
        }
    }
    if (cell > 0) cairo_show_page(cr);
    free(line);
    g_object_unref(layout);
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    failed |= cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed;
}
