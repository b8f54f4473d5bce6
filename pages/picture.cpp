/*
 * Decodes a PNG held in memory with cairo, paints it at its new scale onto a second surface and
 * copies that surface's pixels out as packed RGB bytes. PngReader feeds the decoder from a view
 * that shrinks with each read. Without page support, ScaledPng only refuses.
 */
#include "pages/picture.h"

#include "pages/render.h"

#ifdef VANTOREL_HAVE_PAGES
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <cairo.h>
#endif

namespace pages {

#ifdef VANTOREL_HAVE_PAGES

namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

struct PngReader {
    std::string_view rest;
    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
        auto* self = static_cast<PngReader*>(closure);
        // Cairo wants the whole length or an error, so a PNG cut short ends as a refusal.
        if (self->rest.size() < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, self->rest.data(), length);
        self->rest.remove_prefix(length);
        return CAIRO_STATUS_SUCCESS;
    }
};

}  // namespace

platform::Result<Picture> ScaledPng(std::string_view png, int width) {
    PngReader reader{png};
    SurfacePtr source(cairo_image_surface_create_from_png_stream(PngReader::Read, &reader));
    // Cairo reports a failed decoding through the surface's status, not by a null pointer.
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
        return platform::Refusal(std::string("the picture cannot be read: ") +
                                 cairo_status_to_string(cairo_surface_status(source.get())));
    const int sw = cairo_image_surface_get_width(source.get());
    const int sh = cairo_image_surface_get_height(source.get());
    if (sw <= 0 || sh <= 0 || width <= 0) return platform::Refusal("the picture has no pixels");
    // Capped at 1 so that nothing is enlarged: 800 by 600 at width 200 gives 0.25, so 200 by 150.
    const double scale = std::min(1.0, double(width) / sw);
    Picture picture;
    picture.width = std::max(1, int(std::lround(sw * scale)));
    // A very flat image would round to no rows: 1000 by 1 at width 100 gives 0.1, kept at 1.
    picture.height = std::max(1, int(std::lround(sh * scale)));
    SurfacePtr scaled(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
    cairo_t* cr = cairo_create(scaled.get());
    // Must come before the source is set, as cairo fixes a source to the scale in force at that
    // moment.
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing still pending must reach the memory before the pixels are read directly.
    cairo_surface_flush(scaled.get());
    const unsigned char* data = cairo_image_surface_get_data(scaled.get());
    const int stride = cairo_image_surface_get_stride(scaled.get());
    picture.rgb.reserve(std::size_t(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        // RGB24 keeps each pixel as a native 32-bit word 0x00RRGGBB.
        const auto* row = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            // Shifting the word's value, not picking its bytes, gives red first on either byte
            // order.
            picture.rgb.push_back(uint8_t(row[x] >> 16));
            picture.rgb.push_back(uint8_t(row[x] >> 8));
            picture.rgb.push_back(uint8_t(row[x]));
        }
    }
    return picture;
}

#else

platform::Result<Picture> ScaledPng(std::string_view, int) {
    return platform::Refusal(kNoPageSupport);
}

#endif

}  // namespace pages
