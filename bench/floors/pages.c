/* The floor of a list printed on Avery L7160 sheets as PDF: the rows (UTF-8, a header line,
 * four fields split at argv[1]) streamed with getline, each field a line of DejaVu Sans Mono
 * 10 pt drawn by one reused PangoLayout in the same cells, 21 to an A4 page, to argv[2]. */
#define _GNU_SOURCE
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kAcross = 3, kDown = 7 };
static const double kPageWidth = 595.276, kPageHeight = 841.89;
static const double kLeft = 21.2, kTop = 43.9, kStepX = 187.2, kStepY = 108.0, kMargin = 5.0;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    char delimiter = argv[1][0];
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Mono 10");
    pango_layout_set_font_description(layout, font);
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    long cell = 0;
    int header = 1;
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (header) {
            header = 0;
            continue;
        }
        int onPage = (int)(cell % (kAcross * kDown));
        if (onPage == 0 && cell > 0) cairo_show_page(cr);
        ++cell;
        double x = kLeft + kStepX * (onPage % kAcross) + kMargin;
        double y = kTop + kStepY * (onPage / kAcross) + kMargin;
        char* field = line;
        for (int i = 0; i < 4 && field; ++i) {
            char* end = memchr(field, delimiter, (size_t)(line + length - field));
            pango_layout_set_text(layout, field, (int)((end ? end : line + length) - field));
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
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    int failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed;
}
