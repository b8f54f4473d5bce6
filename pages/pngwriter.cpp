#include "pages/pngwriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

namespace {

// Deflate's fastest level: a page of labels is mostly white, which it packs nearly as tight as
// the slower levels do.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kChunkSize = 64 * 1024;  // the most image data a chunk carries
constexpr unsigned char kFilterNone = 0;

void PutBigEndian(std::string& out, std::uint32_t value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, sizeof bytes);
}

// A chunk: its length, type and data, and the CRC of the type and data.
platform::Result<void> WriteChunk(platform::ByteSink& sink, std::string_view type,
                                  std::string_view data) {
    std::string chunk;
    chunk.reserve(data.size() + 12);
    PutBigEndian(chunk, std::uint32_t(data.size()));
    chunk += type;
    chunk += data;
    const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
    PutBigEndian(chunk, std::uint32_t(crc32(0, typed, uInt(type.size() + data.size()))));
    return sink.Write(chunk);
}

// A deflate stream, ended with it.
struct Deflater {
    z_stream stream{};
    bool open = false;
    Deflater() {
        open = deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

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

}  // namespace

platform::Result<void> WritePng(const RgbPixels& pixels, platform::ByteSink& sink) {
    const bool grey = IsGrey(pixels);
    static constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
    if (auto written = sink.Write(kSignature); !written) return written;
    std::string header;
    PutBigEndian(header, std::uint32_t(pixels.width));
    PutBigEndian(header, std::uint32_t(pixels.height));
    // 8 bits a sample, grey (0) or RGB (2), deflate, filter method 0 (each row says its filter:
    // none here), not interlaced.
    header += grey ? std::string_view("\x08\x00\x00\x00\x00", 5)
                   : std::string_view("\x08\x02\x00\x00\x00", 5);
    if (auto written = WriteChunk(sink, "IHDR", header); !written) return written;

    Deflater deflater;
    if (!deflater.open) return platform::Error{ENOMEM, "cannot write the pages: out of memory"};
    z_stream& z = deflater.stream;
    const std::size_t width = std::size_t(pixels.width), rowBytes = width * (grey ? 1 : 3);
    // Each row as PNG has it: its filter (none) and its samples.
    std::vector<unsigned char> row(rowBytes + 1, kFilterNone), out(kChunkSize);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    auto drain = [&]() -> platform::Result<void> {
        const std::size_t made = out.size() - z.avail_out;
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (made == 0) return {};
        return WriteChunk(sink, "IDAT",
                          std::string_view(reinterpret_cast<const char*>(out.data()), made));
    };
    for (int y = 0; y <= pixels.height; ++y) {
        const bool last = y == pixels.height;
        if (!last) {
            const unsigned char* source = pixels.data + std::size_t(y) * std::size_t(pixels.stride);
            unsigned char* to = row.data() + 1;
            if (grey) {
                for (std::size_t x = 0; x < width; ++x) to[x] = (unsigned char)PixelAt(source, x);
            } else {
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t p = PixelAt(source, x);
                    to[3 * x] = (unsigned char)(p >> 16);
                    to[3 * x + 1] = (unsigned char)(p >> 8);
                    to[3 * x + 2] = (unsigned char)p;
                }
            }
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        }
        for (;;) {
            const int done = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (done == Z_STREAM_ERROR)
                return platform::Error{EINVAL, "cannot write the pages: deflate failed"};
            if (last && done == Z_STREAM_END) break;
            if (z.avail_out == 0) {
                if (auto written = drain(); !written) return written;
            } else if (!last && z.avail_in == 0) {
                break;
            }
        }
    }
    if (auto written = drain(); !written) return written;
    return WriteChunk(sink, "IEND", {});
}

}  // namespace pages
