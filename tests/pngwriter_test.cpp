#ifdef VANTOREL_HAVE_PAGES

#include "pages/pngwriter.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

// An RGB24 picture of the test's own, as cairo holds one, with a few spare bytes a row.
struct Pixels {
    int width, height, stride;
    std::vector<unsigned char> data;
    Pixels(int w, int h) : width(w), height(h), stride(w * 4 + 8), data(std::size_t(stride) * h) {}
    void Set(int x, int y, std::uint32_t rgb) {
        std::memcpy(data.data() + std::size_t(y) * stride + std::size_t(x) * 4, &rgb, 4);
    }
    std::uint32_t At(int x, int y) const {
        std::uint32_t p;
        std::memcpy(&p, data.data() + std::size_t(y) * stride + std::size_t(x) * 4, 4);
        return p & 0xFFFFFF;
    }
    pages::RgbPixels View() const { return {data.data(), width, height, stride}; }
};

// Takes bytes until limit, then fails with its own words.
class Sink final : public platform::ByteSink {
public:
    explicit Sink(std::size_t limit = std::string::npos) : limit_(limit) {}
    platform::Result<void> Write(std::string_view bytes) override {
        if (bytes_.size() + bytes.size() > limit_) return platform::Error{ENOSPC, "disk full"};
        bytes_ += bytes;
        return {};
    }
    platform::Result<void> Commit() override { return {}; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::size_t limit_;
    std::string bytes_;
};

// The file read back by cairo's own PNG reader: every pixel as the picture had it.
void ExpectSamePixels(const Pixels& drawn, const std::string& png) {
    struct Reader {
        const std::string& bytes;
        std::size_t at = 0;
    } reader{png};
    cairo_surface_t* read = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes.data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(read), drawn.width);
    ASSERT_EQ(cairo_image_surface_get_height(read), drawn.height);
    const unsigned char* data = cairo_image_surface_get_data(read);
    const int stride = cairo_image_surface_get_stride(read);
    int differ = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, data + std::size_t(y) * stride + std::size_t(x) * 4, 4);
            differ += (p & 0xFFFFFF) != drawn.At(x, y);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(reader.at, png.size());  // nothing after the end
    cairo_surface_destroy(read);
}

// The colour type in the header: 0 grey, 2 RGB.
int ColourType(const std::string& png) { return png.size() > 25 ? png[25] : -1; }

TEST(PngWriter, PicturesReadBackPixelForPixel) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        int width, height;
        std::function<std::uint32_t(int, int)> pixel;
        int colourType;
    };
    const Case cases[] = {
        // Greys of text on white, an odd width: one sample a pixel.
        {"grey", 7, 5,
         [](int x, int y) { return 0x010101u * std::uint32_t((x * 37 + y * 11) & 0xFF); }, 0},
        // One pixel that is not grey makes the whole picture RGB, each channel in its place.
        {"one colour", 9, 4, [](int x, int y) { return x == 8 && y == 3 ? 0x123456u : 0xFFFFFFu; },
         2},
        // Noise deflates to more than one chunk of image data.
        {"noise", 400, 300, [&](int, int) { return std::uint32_t(random()) & 0xFFFFFF; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels drawn(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) drawn.Set(x, y, c.pixel(x, y) | 0xAB000000u);
        Sink sink;
        ASSERT_TRUE(pages::WritePng(drawn.View(), sink));
        EXPECT_EQ(ColourType(sink.Bytes()), c.colourType);
        ExpectSamePixels(drawn, sink.Bytes());
    }
}

TEST(PngWriter, ASinkThatFailsEndsTheFileWithItsWords) {
    Pixels drawn(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            drawn.Set(x, y, std::uint32_t(x * 7919 + y * 104729) & 0xFFFFFF);
    Sink whole;
    ASSERT_TRUE(pages::WritePng(drawn.View(), whole));
    for (std::size_t limit :
         {std::size_t(0), std::size_t(20), whole.Bytes().size() / 2, whole.Bytes().size() - 1}) {
        SCOPED_TRACE(limit);
        Sink failing(limit);
        auto written = pages::WritePng(drawn.View(), failing);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.Error().what, "disk full");
    }
}

// libpng's own refusal comes back in words, not as a jump through the caller.
TEST(PngWriter, APictureOfNoPixelsIsRefusedInWords) {
    Pixels drawn(0, 0);
    Sink sink;
    auto written = pages::WritePng(drawn.View(), sink);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().what.rfind("cannot write the pages: ", 0), 0u)
        << written.Error().what;
}

}  // namespace

#endif
