/* The floor of a list printed on Avery L7160 sheets: the rows (UTF-8, a header line, four
 * fields split at argv[1]) streamed with getline, each field a line of DejaVu Sans Mono 10 pt
 * drawn by a PangoLayout in the same cells, 21 to an A4 page, to argv[2]: one PDF, or by its
 * ending a file per page (p.svg gives p-1.svg, p-2.svg, ...), SVG with cairo's SVG surface,
 * PNG at 300 dpi on one image surface written out by cairo's own PNG writer. With argv[3], WxH
 * in mm, the cells are a roll's instead: one label a page of that size (cairo's own cost of a
 * page, beside vantorel on roll:WxH). */
#define _GNU_SOURCE
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The page and its cells, in points. */
struct Stock {
    int across, down;
    double pageWidth, pageHeight, left, top, stepX, stepY;
};
static const struct Stock kL7160 = {3, 7, 595.276, 841.89, 21.2, 43.9, 187.2, 108.0};
static const double kMargin = 5.0;
static const double kDpi = 300;

enum Format { kPdf, kSvg, kPng };

struct Job {
    struct Stock stock;
    enum Format format;
    const char* path;
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoLayout* layout;
    PangoFontDescription* font;
    long page;
    int failed;
};

/* The file of page number of the job: "p.svg" gives "p-2.svg" for page 2. */
static char* PageFile(const struct Job* job) {
    const char* dot = strrchr(job->path, '.');
    char* name = NULL;
    if (asprintf(&name, "%.*s-%ld%s", (int)(dot - job->path), job->path, job->page, dot) < 0)
        abort();
    return name;
}

static void UseContext(struct Job* job) {
    job->cr = cairo_create(job->surface);
    if (job->format == kPng) cairo_scale(job->cr, kDpi / 72, kDpi / 72);
    job->layout = pango_cairo_create_layout(job->cr);
    pango_layout_set_font_description(job->layout, job->font);
}

static void EndContext(struct Job* job) {
    g_object_unref(job->layout);
    cairo_destroy(job->cr);
    job->failed |= cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS;
}

static void BeginPage(struct Job* job) {
    ++job->page;
    if (job->format == kSvg) {
        char* name = PageFile(job);
        job->surface = cairo_svg_surface_create(name, job->stock.pageWidth, job->stock.pageHeight);
        free(name);
        UseContext(job);
    } else if (job->format == kPng) {
        cairo_save(job->cr);
        cairo_set_source_rgb(job->cr, 1, 1, 1);
        cairo_paint(job->cr);
        cairo_restore(job->cr);
        cairo_set_source_rgb(job->cr, 0, 0, 0);
    }
}

static void EndPage(struct Job* job) {
    if (job->format == kPdf) {
        cairo_show_page(job->cr);
    } else if (job->format == kSvg) {
        cairo_show_page(job->cr);
        EndContext(job);
        cairo_surface_destroy(job->surface);
    } else {
        char* name = PageFile(job);
        cairo_surface_flush(job->surface);
        job->failed |= cairo_surface_write_to_png(job->surface, name) != CAIRO_STATUS_SUCCESS;
        free(name);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    char delimiter = argv[1][0];
    const char* ending = strrchr(argv[2], '.');
    struct Job job = {kL7160, ending && !strcmp(ending, ".svg")   ? kSvg
                      : ending && !strcmp(ending, ".png") ? kPng
                                                          : kPdf,
                      argv[2]};
    double rollWidth, rollHeight;
    if (argc > 3) {
        if (sscanf(argv[3], "%lfx%lf", &rollWidth, &rollHeight) != 2) return 2;
        job.stock = (struct Stock){1, 1, rollWidth * 72 / 25.4, rollHeight * 72 / 25.4, 0, 0, 0, 0};
    }
    const struct Stock* stock = &job.stock;
    job.font = pango_font_description_from_string("DejaVu Sans Mono 10");
    if (job.format == kPdf) {
        job.surface = cairo_pdf_surface_create(argv[2], stock->pageWidth, stock->pageHeight);
        UseContext(&job);
    } else if (job.format == kPng) {
        job.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                                 (int)(stock->pageWidth * kDpi / 72 + 1),
                                                 (int)(stock->pageHeight * kDpi / 72 + 1));
        UseContext(&job);
    }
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
        int onPage = (int)(cell % (stock->across * stock->down));
        if (onPage == 0) {
            if (cell > 0) EndPage(&job);
            BeginPage(&job);
        }
        ++cell;
        double x = stock->left + stock->stepX * (onPage % stock->across) + kMargin;
        double y = stock->top + stock->stepY * (onPage / stock->across) + kMargin;
        char* field = line;
        for (int i = 0; i < 4 && field; ++i) {
            char* end = memchr(field, delimiter, (size_t)(line + length - field));
            pango_layout_set_text(job.layout, field, (int)((end ? end : line + length) - field));
            int height;
            pango_layout_get_size(job.layout, NULL, &height);
            cairo_move_to(job.cr, x, y);
            pango_cairo_show_layout(job.cr, job.layout);
            y += (double)height / PANGO_SCALE;
            field = end ? end + 1 : NULL;
        }
    }
    if (cell > 0) EndPage(&job);
    free(line);
    if (job.format != kSvg) {
        EndContext(&job);
        cairo_surface_finish(job.surface);
        job.failed |= cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(job.surface);
    }
    pango_font_description_free(job.font);
    return job.failed;
}
