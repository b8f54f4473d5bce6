#include "pages/pngwriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

namespace {

// Deflate's fastest level: a page of labels is mostly white, which it packs nearly as tight as
// the slower levels do.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kChunkSize = 64 * 1024;  // the most image data a chunk carries

// What the callbacks of one encoding leave behind. libpng ends a failed encoding by a longjmp
// to EncodeRows, so nothing between the jump and its landing owns a C++ object: the sink's
// error is kept here, in the caller's frame, before the jump.
struct Encoding {
    platform::ByteSink* sink = nullptr;
    std::optional<platform::Error> sinkError;
    char pngError[128] = {};
};

void PutBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    bool failed = false;
    {
        auto written =
            encoding->sink->Write(std::string_view(reinterpret_cast<const char*>(data), length));
        if (!written) {
            encoding->sinkError = written.Error();
            failed = true;
        }
    }
    if (failed) png_error(png, "the sink failed");
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
    auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    std::strncpy(encoding->pngError, message, sizeof encoding->pngError - 1);
    png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

std::uint32_t PixelAt(const unsigned char* row, std::size_t x) {
    std::uint32_t p;
    std::memcpy(&p, row + x * 4, 4);
    return p;
}

// Whether every pixel is a grey (red, green and blue alike), as labels in black on white are
// unless the fonts are drawn with colour fringes: such a page goes out as one sample a pixel.
bool IsGrey(const RgbPixels& pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        const unsigned char* row = pixels.data + std::size_t(y) * std::size_t(pixels.stride);
        std::uint32_t unlike = 0;  // red against green, green against blue
        for (std::size_t x = 0; x < std::size_t(pixels.width); ++x) {
            const std::uint32_t p = PixelAt(row, x);
            unlike |= ((p >> 8) ^ p) & 0xFFFF;
        }
        if (unlike != 0) return false;
    }
    return true;
}

// One row as PNG has it: a grey sample a pixel, or red, green and blue.
void PackRow(const unsigned char* source, std::size_t width, bool grey, unsigned char* to) {
    if (grey) {
        for (std::size_t x = 0; x < width; ++x) to[x] = (unsigned char)PixelAt(source, x);
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t p = PixelAt(source, x);
        to[3 * x] = (unsigned char)(p >> 16);
        to[3 * x + 1] = (unsigned char)(p >> 8);
        to[3 * x + 2] = (unsigned char)p;
    }
}

// The whole file through png, row by row into row (the caller's, one packed row long). Only
// plain data lives in this frame, as a failure lands at its setjmp: false then.
bool EncodeRows(png_structp png, png_infop info, const RgbPixels& pixels, bool grey,
                unsigned char* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kDeflateLevel);
    png_set_compression_mem_level(png, 9);
    png_set_compression_buffer_size(png, kChunkSize);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        PackRow(pixels.data + std::size_t(y) * std::size_t(pixels.stride),
                std::size_t(pixels.width), grey, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

// A write struct and its info, destroyed together.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit PngWrite(Encoding& encoding) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, Fail, Warn);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWrite() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;
};

}  // namespace

platform::Result<void> WritePng(const RgbPixels& pixels, platform::ByteSink& sink) {
    const bool grey = IsGrey(pixels);
    Encoding encoding;
    encoding.sink = &sink;
    PngWrite write(encoding);
    if (!write.png || !write.info)
        return platform::Error{ENOMEM, "cannot write the pages: out of memory"};
    png_set_write_fn(write.png, &encoding, PutBytes, Flush);
    std::vector<unsigned char> row(std::size_t(pixels.width) * (grey ? 1 : 3) + 1);
    if (EncodeRows(write.png, write.info, pixels, grey, row.data())) return {};
    if (encoding.sinkError) return *encoding.sinkError;
    return platform::Error{EINVAL, std::string("cannot write the pages: ") + encoding.pngError};
}

}  // namespace pages
