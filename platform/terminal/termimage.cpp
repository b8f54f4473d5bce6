/*
 * Turns a pixel buffer into the escape text of two terminal picture protocols, kitty and sixel,
 * and asks a terminal which of them it handles. The kitty path packs the rows tightly, encodes
 * them in base 64 and cuts the text into chunks; the sixel path first reduces the picture to at
 * most 256 colours, then writes it in bands of six rows. Both encoders only return a string, empty
 * for an unusable buffer. The probe holds the terminal in raw mode while it sends a query and
 * parses the growing reply until it is answered or time runs out.
 */
#include "platform/terminal/termimage.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/files/fd.h"

namespace con::image {

namespace {

constexpr std::size_t kKittyChunk = 4096;  // a multiple of 4: only the last chunk may be short

int BytesPerPixel(PixelFormat f) { return f == PixelFormat::Rgba ? 4 : 3; }

// The stride counts bytes, so a 10 pixel wide RGB row needs at least 30. The pixel helpers below
// check nothing themselves and rely on this test having passed.
bool Usable(const PixelBuffer& p) {
    return p.data && p.width > 0 && p.height > 0 && p.stride >= p.width * BytesPerPixel(p.format);
}

// Each group of three bytes becomes four digits. A short last group is filled with zero bits and
// gives n + 1 digits, then '=': the single byte 0x4D becomes "TQ==".
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

// Widening to size_t before multiplying keeps large offsets out of int arithmetic.
const uint8_t* PixelAt(const PixelBuffer& p, int x, int y) {
    return p.data + std::size_t(y) * p.stride + std::size_t(x) * BytesPerPixel(p.format);
}

// Transparency is all or nothing here: alpha 127 is left unpainted, 128 is painted. The format
// test must come first, as a three-byte pixel has no px[3].
bool Opaque(const PixelBuffer& p, const uint8_t* px) {
    return p.format == PixelFormat::Rgb || px[3] >= 128;
}

uint32_t Rgb(const uint8_t* px) { return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]; }

// A box of the median cut: colours (15-bit keys) with their pixel counts and summed channels.
struct Bin {
    uint32_t key;
    uint64_t count;
    // Sums of the full 8-bit channels, not of the 5-bit ones in the key, so a box's mean colour is
    // not held to 32 levels.
    std::array<uint64_t, 3> sum;
};

// A colour at 5 bits a channel, and one channel of it.
uint32_t Key15(const uint8_t* px) {
    // Red takes the top five bits: 255, 128, 8 becomes 31, 16, 1 and the key 32257.
    return uint32_t(px[0] >> 3) << 10 | uint32_t(px[1] >> 3) << 5 | uint32_t(px[2] >> 3);
}
int Channel(uint32_t key, int c) { return (key >> (10 - 5 * c)) & 31; }

// Splits the bins into at most `colours` boxes, always the box with the widest channel at the
// pixel median of that channel; each box's colour is the mean of its pixels.
std::vector<uint32_t> MedianCut(std::vector<Bin>& bins, std::size_t colours,
                                std::vector<int>& boxOfBin) {
    // A half-open range of bins. Splitting sorts bins in place, so boxOfBin matches the order bins
    // has on return, not the order passed in. The caller must pass at least one bin, because the
    // mean divides by the box's pixel count.
    struct Box {
        std::size_t begin, end;
    };
    std::vector<Box> boxes{{0, bins.size()}};
    const auto widest = [&](const Box& b, int& channel) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 31, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, Channel(bins[i].key, c));
                hi = std::max(hi, Channel(bins[i].key, c));
            }
            if (hi - lo > best) best = hi - lo, channel = c;
        }
        return best;
    };
    while (boxes.size() < colours) {
        int bestRange = 0, bestChannel = 0;
        // One past the last box means that none has been chosen; only a range above 0 replaces it,
        // so a chosen box holds at least two bins.
        std::size_t bestBox = boxes.size();
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            int channel = 0;
            const int range = widest(boxes[b], channel);
            if (range > bestRange) bestRange = range, bestChannel = channel, bestBox = b;
        }
        if (bestBox == boxes.size()) break;  // every box holds one colour
        Box& box = boxes[bestBox];
        const auto byChannel = [&](const Bin& a, const Bin& b) {
            return Channel(a.key, bestChannel) < Channel(b.key, bestChannel);
        };
        // Only this box's own range is reordered, which leaves the ranges of the other boxes
        // valid.
        std::sort(bins.begin() + box.begin, bins.begin() + box.end, byChannel);
        uint64_t total = 0, half = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += bins[i].count;
        std::size_t cut = box.begin;
        while (cut < box.end - 1 && (half += bins[cut].count) * 2 < total) ++cut;
        // The bin that reaches half the pixels stays in the lower box, and the clamp leaves both
        // halves at least one bin. Counts 5, 1, 1 split after the first bin; counts 1, 1, 5 run to
        // the last bin and are pulled back to split before it.
        cut = std::clamp(cut + 1, box.begin + 1, box.end - 1);
        boxes.push_back({cut, box.end});
        // Written through the index because push_back may have moved the boxes and left the
        // reference `box` dangling.
        boxes[bestBox].end = cut;
    }
    std::vector<uint32_t> palette;
    boxOfBin.assign(bins.size(), 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        uint64_t n = 0;
        std::array<uint64_t, 3> sum{};
        for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            n += bins[i].count;
            for (int c = 0; c < 3; ++c) sum[c] += bins[i].sum[c];
            boxOfBin[i] = int(b);
        }
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) rgb = rgb << 8 | uint32_t((sum[c] + n / 2) / n);
        palette.push_back(rgb);
    }
    return palette;
}

// The picture's palette and each pixel's index in it (-1: left unpainted).
struct Indexed {
    std::vector<uint32_t> palette;
    std::vector<int> index;  // row by row, width per row
};

// Tries an exact palette first and falls back to the median cut at the 257th colour. A picture
// with no opaque pixel gives an empty palette and an index of all -1.
Indexed Quantise(const PixelBuffer& p) {
    Indexed out;
    out.index.assign(std::size_t(p.width) * p.height, -1);
    std::unordered_map<uint32_t, int> exact;
    bool tooMany = false;
    for (int y = 0; y < p.height && !tooMany; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            if (!Opaque(p, px)) continue;
            // A new colour takes the map's size before insertion as its index, so indices run from
            // 0 without gaps.
            const auto [it, added] = exact.try_emplace(Rgb(px), int(exact.size()));
            if (added && exact.size() > 256) {
                tooMany = true;
                break;
            }
            out.index[std::size_t(y) * p.width + x] = it->second;
        }
    if (!tooMany) {
        out.palette.resize(exact.size());
        for (const auto& [rgb, i] : exact) out.palette[i] = rgb;
        return out;
    }

    // More than 256 colours: a median cut over colours at 5 bits a channel.
    std::vector<int> binOfKey(1 << 15, -1);
    std::vector<Bin> bins;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            if (!Opaque(p, px)) continue;
            const uint32_t key = Key15(px);
            if (binOfKey[key] < 0) {
                binOfKey[key] = int(bins.size());
                bins.push_back({key, 0, {}});
            }
            Bin& b = bins[binOfKey[key]];
            ++b.count;
            for (int c = 0; c < 3; ++c) b.sum[c] += px[c];
        }
    std::vector<int> boxOfBin;
    out.palette = MedianCut(bins, 256, boxOfBin);
    // The table now leads from key to box instead of bin. It has to be refilled through each bin's
    // key, since MedianCut has reordered the bins.
    for (std::size_t i = 0; i < bins.size(); ++i) binOfKey[bins[i].key] = boxOfBin[i];
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            if (!Opaque(p, px)) continue;
            const uint32_t key = Key15(px);
            // Also overwrites the indices left by the abandoned exact pass, which belong to
            // another palette.
            out.index[std::size_t(y) * p.width + x] = binOfKey[key];
        }
    return out;
}

// Appends `count` sixel characters c, as a repeat introducer where that is shorter.
void AppendRun(std::string& out, char c, int count) {
    // Three characters cost the same either way ("!3c"), so the repeat form starts at four. A
    // count of 0 appends nothing.
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += c;
    } else {
        out.append(std::size_t(count), c);
    }
}

// Sets the terminal on fd to raw mode for the object's life; the old mode comes back after,
// with unread input dropped so that a late or partial reply does not reach the program.
class RawMode {
public:
    explicit RawMode(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        // Without raw mode the reply would be echoed on screen and held back until a line end.
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawMode() {
        // Runs only if the constructor changed the mode; otherwise there is nothing to put back.
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    // A copy would restore the saved mode a second time, at the wrong moment.
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
    bool Active() const { return active_; }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

std::string KittyImage(const PixelBuffer& pixels) {
    if (!Usable(pixels)) return {};
    const std::size_t rowBytes = std::size_t(pixels.width) * BytesPerPixel(pixels.format);
    std::string raw;
    raw.reserve(rowBytes * pixels.height);
    // Rows are copied one by one to leave out stride padding, as the header sent below gives only
    // width and height.
    for (int y = 0; y < pixels.height; ++y)
        raw.append(reinterpret_cast<const char*>(PixelAt(pixels, 0, y)), rowBytes);
    const std::string data = Base64(raw);

    std::string out;
    for (std::size_t at = 0; at < data.size(); at += kKittyChunk) {
        // With >=, data that fills its chunks exactly ends on a full one, with no empty chunk
        // after it. A 40 by 40 RGB picture has 6400 digits: 4096 with m=1, then 2304 with m=0.
        const bool last = at + kKittyChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=";
            out += pixels.format == PixelFormat::Rgba ? "32" : "24";
            out += ",s=" + std::to_string(pixels.width);
            out += ",v=" + std::to_string(pixels.height) + ",";
        }
        // q=2 keeps the terminal from replying, as a reply would arrive as keyboard input.
        out += last ? "q=2,m=0;" : "q=2,m=1;";
        out.append(data, at, kKittyChunk);
        out += "\x1b\\";
    }
    return out;
}

std::string SixelImage(const PixelBuffer& pixels) {
    if (!Usable(pixels)) return {};
    const Indexed img = Quantise(pixels);
    const int w = pixels.width, h = pixels.height;

    // P2=1: pixels not painted keep the background, which is how transparency shows.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
    // Sixel colour channels are percentages, rounded here: 128 becomes 50 and 255 becomes 100.
    for (std::size_t i = 0; i < img.palette.size(); ++i) {
        out += "#" + std::to_string(i) + ";2";
        for (int shift : {16, 8, 0})
            out += ";" + std::to_string((((img.palette[i] >> shift) & 255) * 100 + 127) / 255);
    }

    const std::size_t colours = img.palette.size();
    std::vector<int> firstX(colours), lastX(colours);
    for (int top = 0; top < h; top += 6) {
        const int rows = std::min(6, h - top);
        // First and last column of each colour in this band; a last column of -1 marks a colour
        // that is absent and gets skipped.
        std::fill(firstX.begin(), firstX.end(), w);
        std::fill(lastX.begin(), lastX.end(), -1);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < w; ++x) {
                const int i = img.index[std::size_t(top + r) * w + x];
                if (i < 0) continue;
                firstX[i] = std::min(firstX[i], x);
                lastX[i] = std::max(lastX[i], x);
            }
        if (top > 0) out += '-';
        bool firstColour = true;
        for (std::size_t c = 0; c < colours; ++c) {
            if (lastX[c] < 0) continue;
            if (!firstColour) out += '$';  // back to the band's start for the next colour
            firstColour = false;
            out += "#" + std::to_string(c);
            // '?' paints none of its six pixels, so this moves right to the colour's first column.
            AppendRun(out, '?', firstX[c]);
            char run = 0;
            int count = 0;
            for (int x = firstX[c]; x <= lastX[c]; ++x) {
                int bits = 0;
                for (int r = 0; r < rows; ++r)
                    if (img.index[std::size_t(top + r) * w + x] == int(c)) bits |= 1 << r;
                // The top row is the lowest bit: rows 0 and 2 give 5, the character 'D'. In a
                // short last band the missing rows stay 0.
                const char ch = char('?' + bits);
                if (ch != run && count > 0) AppendRun(out, run, count), count = 0;
                run = ch;
                ++count;
            }
            // The loop writes a run only when the character changes, so the last one is still
            // pending here.
            AppendRun(out, run, count);
        }
    }
    out += "\x1b\\";
    return out;
}

// Keeps no state between calls, so it can be run again on a longer reply. An unfinished sequence
// ends the scan with what was found before it.
ImageSupport ParseProbeReply(std::string_view reply) {
    ImageSupport found;
    std::size_t at = 0;
    while ((at = reply.find('\x1b', at)) != std::string_view::npos) {
        const std::string_view rest = reply.substr(at);
        if (rest.starts_with("\x1b_G")) {
            const std::size_t end = rest.find("\x1b\\");
            if (end == std::string_view::npos) break;  // the rest has not come yet
            const std::string_view body = rest.substr(3, end - 3);
            const std::size_t semi = body.find(';');
            if (semi != std::string_view::npos && body.substr(semi + 1) == "OK") {
                // The added commas make the match cover a whole key, so i=310 does not pass for
                // i=31.
                const std::string keys = "," + std::string(body.substr(0, semi)) + ",";
                if (keys.find(",i=31,") != std::string::npos) found.kitty = true;
            }
            at += end + 2;
        } else if (rest.starts_with("\x1b[?")) {
            std::size_t i = 3;
            while (i < rest.size() &&
                   (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == ';'))
                ++i;
            if (i == rest.size()) break;  // unfinished
            if (rest[i] == 'c') {
                // Attribute 4 means sixel; the added semicolons let "62;4" match but not "62;14".
                // This reply ends the scan, so a kitty reply counts only if it came earlier.
                const std::string params = ";" + std::string(rest.substr(3, i - 3)) + ";";
                found.sixel = params.find(";4;") != std::string::npos;
                found.answered = true;
                return found;
            }
            // Stops on the byte that ended the parameters, as it may itself be the next ESC.
            at += i;
        } else {
            ++at;
        }
    }
    return found;
}

ImageSupport ProbeImageSupport(int fd, std::chrono::milliseconds limit) {
    const RawMode raw(fd);
    // Raw mode must be on before the query goes out, or an early reply could be echoed.
    if (!raw.Active() || platform::WriteAll(fd, kProbeQuery) != 0) return {};
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    std::string reply;
    for (;;) {
        // Rounding up turns a last fraction of a millisecond into 1 instead of ending the wait
        // early. Working from a fixed deadline keeps interrupted calls from extending the limit.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        reply.append(buf, std::size_t(n));
        // The whole reply is parsed again, since a sequence may be split between two reads.
        const ImageSupport found = ParseProbeReply(reply);
        if (found.answered) return found;
    }
    // On a timeout or a closed input, a kitty reply that did arrive still counts, with `answered`
    // left false.
    return ParseProbeReply(reply);
}

}  // namespace con::image
