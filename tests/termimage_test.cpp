/*
 * Checks kitty and sixel image sequences by decoding them back to pixels, and the terminal probe
 * by parsing ready-made replies and by talking to a double on a pseudo-terminal. MakeImage builds
 * a buffer with row padding next to the same pixels packed. The kitty tests compare decoded
 * payloads with the packed bytes; the sixel tests go through DecodeSixel and mostly allow a small
 * error, because palette steps and quantising lose precision. FakeTerminal answers from its own
 * thread, which has to be joined before its records are read.
 */
#include "platform/terminal/termimage.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using con::image::ImageSupport;
using con::image::PixelBuffer;
using con::image::PixelFormat;

// Gathers six bits per character and gives out a byte as soon as eight are waiting. For "TW" that
// is 19 and 22: 19 * 64 + 22 = 1238 with 12 bits waiting, so 1238 >> 4 = 77, the letter M, and 4
// bits stay behind.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            break;  // '=' padding ends the data
        bits = bits << 6 | uint32_t(v);
        // Bits already given out stay above the waiting ones; the mask drops them, and later
        // shifts push them out of the 32-bit value.
        if ((have += 6) >= 8) out.push_back(char((bits >> (have -= 8)) & 255));
    }
    return out;
}

// The chunks of a kitty sequence: each one's keys and payload.
struct KittyChunk {
    std::string keys, payload;
};

// Walks the sequence chunk by chunk. A chunk that does not close is a test failure and ends the
// walk, so the caller gets the chunks before it.
std::vector<KittyChunk> KittyChunks(const std::string& seq) {
    std::vector<KittyChunk> chunks;
    std::size_t at = 0;
    while (at < seq.size()) {
        EXPECT_EQ(seq.compare(at, 3, "\x1b_G"), 0) << "at " << at;
        // Both searches run to the end of the whole sequence, so a ';' found behind the terminator
        // belongs to a later chunk and means this one has none.
        const std::size_t semi = seq.find(';', at), end = seq.find("\x1b\\", at);
        if (semi == std::string::npos || end == std::string::npos || semi > end) {
            ADD_FAILURE() << "unterminated chunk at " << at;
            break;
        }
        chunks.push_back({seq.substr(at + 3, semi - at - 3), seq.substr(semi + 1, end - semi - 1)});
        at = end + 2;
    }
    return chunks;
}

// Pixels with a row stride padded by `pad` bytes that are not part of the picture.
struct Image {
    std::vector<uint8_t> bytes;
    std::string packed;  // the pixels without padding, as they should reach the terminal
    // Points into bytes. Moving an Image keeps that storage and the pointer good; a copy's buffer
    // would still point at the original's bytes.
    PixelBuffer buffer;
};

Image MakeImage(int w, int h, PixelFormat f, int pad, uint8_t (*value)(int x, int y, int c)) {
    const int bpp = f == PixelFormat::Rgba ? 4 : 3;
    Image img;
    // Everything starts as 0xEE and just the pixels are overwritten, so padding that leaks into a
    // sequence shows up as a mismatch. A 2 x 2 RGB picture with pad 2 has a stride of 8 and 16
    // bytes here, but 12 in packed.
    img.bytes.assign(std::size_t(w * bpp + pad) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c) {
                const uint8_t v = value(x, y, c);
                img.bytes[std::size_t(y) * (w * bpp + pad) + x * bpp + c] = v;
                img.packed.push_back(char(v));
            }
    img.buffer = {img.bytes.data(), w, h, w * bpp + pad, f};
    return img;
}

// A step in x, y or c changes the value by 37, 11 or 70 modulo 256, so exchanged rows, columns or
// channels are noticed. At x 39, y 29, c 3 the sum 1972 is stored as 180.
uint8_t Varied(int x, int y, int c) { return uint8_t(x * 37 + y * 11 + c * 70); }

TEST(KittyImage, SmallPictureInOneChunkWithoutTheRowPadding) {
    const Image img = MakeImage(2, 2, PixelFormat::Rgb, 2, Varied);
    const std::vector<KittyChunk> chunks = KittyChunks(con::image::KittyImage(img.buffer));
    ASSERT_EQ(chunks.size(), 1u);
    // The keys give the size in pixels but no stride, which is why the rows have to be sent
    // packed.
    EXPECT_EQ(chunks[0].keys, "a=T,f=24,s=2,v=2,q=2,m=0");
    EXPECT_EQ(DecodeBase64(chunks[0].payload), img.packed);
}

TEST(KittyImage, LargerPictureInChunksOfAtMost4096) {
    const Image img = MakeImage(40, 30, PixelFormat::Rgba, 0, Varied);  // 4800 bytes
    const std::vector<KittyChunk> chunks = KittyChunks(con::image::KittyImage(img.buffer));
    // 4800 bytes become 6400 base64 characters: 4096 in the first chunk and 2304 in the second.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].keys, "a=T,f=32,s=40,v=30,q=2,m=1");
    EXPECT_EQ(chunks[1].keys, "q=2,m=0");  // later chunks carry no picture keys
    EXPECT_EQ(chunks[0].payload.size(), 4096u);
    // 4096 is a multiple of four, so the first chunk ends on a whole base64 group without '=' and
    // the payloads can be joined before decoding. Padding in the middle would stop DecodeBase64
    // early.
    EXPECT_EQ(DecodeBase64(chunks[0].payload + chunks[1].payload), img.packed);
}

TEST(TerminalImage, UnusableBuffersGiveNothing) {
    const uint8_t px[12] = {};
    // Each case breaks one condition: no pixels, no width, no height, and a stride of 7 where two
    // RGBA pixels need 8.
    const PixelBuffer cases[] = {
        {nullptr, 1, 1, 3, PixelFormat::Rgb},
        {px, 0, 1, 3, PixelFormat::Rgb},
        {px, 1, 0, 3, PixelFormat::Rgb},
        {px, 2, 1, 7, PixelFormat::Rgba},  // stride shorter than a row
    };
    for (const PixelBuffer& b : cases) {
        EXPECT_EQ(con::image::KittyImage(b), "");
        EXPECT_EQ(con::image::SixelImage(b), "");
    }
}

// A sixel picture read back: its raster size, palette (0-100 per channel) and each pixel's
// palette index (-1: not painted).
struct Sixel {
    std::string header;
    int width = 0, height = 0;
    std::map<int, std::array<int, 3>> palette;
    std::vector<std::vector<int>> pixels;
    // Starts at 1 because '-' stands between bands: n of them make n + 1 bands.
    int bands = 1;
    bool terminated = false;
};

// Plays the sequence on a small canvas. The state is the current colour, the column x and the top
// row of the band; without the sixel introducer the result stays empty and unterminated.
Sixel DecodeSixel(const std::string& s) {
    Sixel out;
    const std::size_t q = s.find('q');
    if (s.rfind("\x1bP", 0) != 0 || q == std::string::npos) return out;
    out.header = s.substr(0, q + 1);
    std::size_t at = q + 1;
    // Reads digits from the current position and moves past them; without a digit it gives 0 and
    // stays put.
    const auto number = [&]() {
        int n = 0;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
            n = n * 10 + (s[at++] - '0');
        return n;
    };
    int colour = 0, x = 0, top = 0;
    while (at < s.size()) {
        const char c = s[at];
        if (c == '"') {
            ++at;
            std::vector<int> v;
            for (;;) {
                v.push_back(number());
                if (at < s.size() && s[at] == ';')
                    ++at;
                else
                    break;
            }
            // The last two of the four raster values are width and height. The canvas is sized
            // here, so the raster has to come before any painted pixel; otherwise each one counts
            // as outside.
            if (v.size() == 4) out.width = v[2], out.height = v[3];
            out.pixels.assign(out.height, std::vector<int>(out.width, -1));
        } else if (c == '#') {
            ++at;
            // A number alone selects a colour. When values follow, as in #0;2;78;78;78, the colour
            // is defined as well and is selected all the same.
            colour = number();
            if (at < s.size() && s[at] == ';') {
                ++at;
                std::array<int, 4> v{};
                for (int i = 0; i < 4; ++i) {
                    v[i] = number();
                    if (i < 3) ++at;
                }
                EXPECT_EQ(v[0], 2) << "RGB colour space";
                out.palette[colour] = {v[1], v[2], v[3]};
            }
        } else if (c == '$') {
            // Back to the left edge of the same band, so that another colour can be laid over the
            // same six rows.
            ++at, x = 0;
        } else if (c == '-') {
            ++at, x = 0, top += 6, ++out.bands;
        } else if (c == '!' || (c >= '?' && c <= '~')) {
            int count = 1;
            if (c == '!') ++at, count = number();
            // The character's distance from '?' is a column of six pixels, lowest bit on top. In
            // "!8@" the count is 8 and '@' gives 64 - 63 = 1: eight columns with just the band's
            // top row painted. Pixels whose bit is clear keep what they had.
            const int bits = s[at++] - '?';
            for (int k = 0; k < count; ++k, ++x)
                for (int r = 0; r < 6; ++r)
                    if (bits >> r & 1) {
                        EXPECT_TRUE(top + r < out.height && x < out.width) << "outside the raster";
                        if (top + r < out.height && x < out.width) out.pixels[top + r][x] = colour;
                    }
        } else if (s.compare(at, 2, "\x1b\\") == 0) {
            // True when the terminator is the very end of the sequence; bytes after it leave this
            // false.
            out.terminated = at + 2 == s.size();
            break;
        } else {
            ADD_FAILURE() << "unexpected byte " << int(c) << " at " << at;
            break;
        }
    }
    return out;
}

// The largest difference of any channel between the picture and its sixel, in 0-255 units.
int WorstError(const Image& img, const Sixel& six) {
    const int bpp = img.buffer.format == PixelFormat::Rgba ? 4 : 3;
    int worst = 0;
    for (int y = 0; y < img.buffer.height; ++y)
        for (int x = 0; x < img.buffer.width; ++x) {
            const int i = six.pixels[y][x];
            // 999 lies above any real difference, which is at most 255, so an unpainted pixel or
            // an undefined colour fails every limit used here.
            if (i < 0 || !six.palette.count(i)) return 999;
            for (int c = 0; c < 3; ++c) {
                // The cast keeps values above 127 from turning negative where char is signed.
                const int want = uint8_t(img.packed[(y * img.buffer.width + x) * bpp + c]);
                // Percent goes back to 0-255 in whole numbers: 128 is sent as 50, which reads as
                // 127, an error of 1.
                worst = std::max(worst, std::abs(six.palette.at(i)[c] * 255 / 100 - want));
            }
        }
    return worst;
}

// Pure red where x + y is a multiple of three, half-bright blue elsewhere, so both colours occur
// in each row and have to share the bands.
uint8_t TwoColours(int x, int y, int c) {
    const bool red = (x + y) % 3 == 0;
    return uint8_t(c == 0 ? (red ? 255 : 0) : c == 2 ? (red ? 0 : 128) : 0);
}

TEST(SixelImage, FewColoursKeptExactlyOverTwoBands) {
    const Image img = MakeImage(3, 7, PixelFormat::Rgb, 1, TwoColours);
    const std::string seq = con::image::SixelImage(img.buffer);
    const Sixel six = DecodeSixel(seq);
    // The 1 in the header asks the terminal to leave unpainted pixels as they are, which
    // transparency depends on.
    EXPECT_EQ(six.header, "\x1bP0;1;0q");
    EXPECT_TRUE(six.terminated);
    EXPECT_EQ(six.width, 3);
    EXPECT_EQ(six.height, 7);
    EXPECT_EQ(six.bands, 2);  // one '-' between the rows 0-5 and row 6
    EXPECT_EQ(six.palette.size(), 2u);
    EXPECT_LE(WorstError(img, six), 2);  // percent steps only
}

TEST(SixelImage, RunsAreRepeatedAndTransparentPixelsLeftOut) {
    // Eight opaque pixels, then two transparent ones.
    const Image img = MakeImage(10, 1, PixelFormat::Rgba, 0, [](int x, int, int c) {
        return uint8_t(c == 3 ? (x < 8 ? 255 : 0) : 200);
    });
    const std::string seq = con::image::SixelImage(img.buffer);
    // In a picture one row high just the lowest bit can be set, so the eight equal pixels have to
    // come out as one repeated '@'.
    EXPECT_NE(seq.find("!8@"), std::string::npos) << seq;
    const Sixel six = DecodeSixel(seq);
    ASSERT_EQ(six.pixels.size(), 1u);
    EXPECT_EQ(six.pixels[0], (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, -1, -1}));
    // 200 * 100 / 255 is 78.4, sent as 78.
    EXPECT_EQ(six.palette.at(0), (std::array<int, 3>{78, 78, 78}));
}

TEST(SixelImage, ManyColoursQuantisedTo256) {
    // 64 x 64 pixels of 4096 colours in smooth ramps.
    const Image img = MakeImage(64, 64, PixelFormat::Rgb, 0, [](int x, int y, int c) {
        // Red and green depend on x and y alone, so all 4096 pixels differ in colour; the highest
        // value is 252 and nothing wraps.
        return uint8_t(c == 0 ? x * 4 : c == 1 ? y * 4 : (x + y) * 2);
    });
    const Sixel six = DecodeSixel(con::image::SixelImage(img.buffer));
    EXPECT_TRUE(six.terminated);
    EXPECT_LE(six.palette.size(), 256u);
    // The lower limit catches a quantiser that merges far more colours than it has to.
    EXPECT_GT(six.palette.size(), 200u);
    EXPECT_LE(WorstError(img, six), 24);  // 256 boxes over a 64 x 64 x 64 ramp: a few steps
}

struct ReplyCase {
    const char* name;
    std::string reply;
    // In order: kitty images, sixel, and whether a complete device attributes reply was found.
    ImageSupport expected;
};

TEST(ProbeReply, ParsesKittyAndDeviceAttributes) {
    // Attribute 4 stands for sixel and has to match as a whole number, not as a digit of 14 or 44.
    // Kitty needs an OK for image 31 ahead of the attributes. Replies cut short matter because the
    // probe may have to judge what has arrived so far.
    const ReplyCase cases[] = {
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", {true, false, true}},
        {"sixel", "\x1b[?62;4;22c", {false, true, true}},
        {"both", "\x1b_Gi=31;OK\x1b\\\x1b[?64;1;4c", {true, true, true}},
        {"sixel as the last attribute", "\x1b[?63;4c", {false, true, true}},
        {"attribute 14 is not 4", "\x1b[?62;14;44c", {false, false, true}},
        {"kitty refusing", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62c", {false, false, true}},
        {"an OK for another image", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", {false, false, true}},
        {"an OK after the attributes is not read",
         "\x1b[?62c\x1b_Gi=31;OK\x1b\\",
         {false, false, true}},
        {"typed keys around the replies",
         "ab\x1b[A\x1b_Gi=31;OK\x1b\\x\x1b[?1;4c",
         {true, true, true}},
        {"nothing yet", "", {}},
        {"attributes cut short", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4", {true, false, false}},
        {"kitty reply cut short", "\x1b_Gi=31;O", {}},
    };
    for (const ReplyCase& c : cases)
        EXPECT_EQ(con::image::ParseProbeReply(c.reply), c.expected) << c.name;
}

// A terminal double on a pseudo-terminal: it reads what the program sends and, once the probe's
// device attributes request has come, answers with `reply` in pieces (empty: stays silent).
class FakeTerminal {
public:
    explicit FakeTerminal(std::vector<std::string> reply) : reply_(std::move(reply)) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios t{};
        tcgetattr(slave_, &t);
        // Taken before the thread starts and before any probe, as the state the probe has to
        // restore.
        before_ = t;
        // Started in the body, not in the initialiser list: Run uses stop_ and received_, which
        // are declared after thread_ and would not exist yet.
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeTerminal() {
        stop_ = true;
        // Join before closing, or Run could poll or read a descriptor that is already closed.
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool Open() const { return slave_ >= 0; }
    int Slave() const { return slave_; }
    const termios& Before() const { return before_; }
    // After the probe: what the terminal received, and the slave's local modes at that time.
    std::string Received() {
        // After the join the thread's records can be read without a lock. If the request never
        // comes, this waits until Run gives up after five seconds.
        if (thread_.joinable()) thread_.join();
        return received_;
    }
    // Written by the thread without a lock, so call Received() first.
    tcflag_t ModesWhileAsked() const { return modesWhileAsked_; }

private:
    void Run() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p{master_, POLLIN, 0};
            // The short timeout lets the loop look at stop_ and the deadline again while nothing
            // arrives.
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, std::size_t(n));
            // The request may be split over several reads, so the search covers everything
            // received so far.
            if (received_.find("\x1b[c") == std::string::npos) continue;
            termios t{};
            // The modes are read before the first reply goes out, while the prober is still
            // waiting; once answered, it may already be restoring them.
            tcgetattr(slave_, &t);
            modesWhileAsked_ = t.c_lflag;
            for (const std::string& piece : reply_) {
                if (write(master_, piece.data(), piece.size()) < 0) break;
                // The pause makes the pieces arrive separately, so the prober has to put the reply
                // together itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        }
    }

    std::vector<std::string> reply_;
    int master_ = -1, slave_ = -1;
    termios before_{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::string received_;
    tcflag_t modesWhileAsked_ = 0;
};

struct TerminalCase {
    const char* name;
    std::vector<std::string> reply;
    ImageSupport expected;
};

TEST(ProbeImageSupport, AsksAPseudoTerminalInRawModeAndRestoresIt) {
    const TerminalCase cases[] = {
        {"kitty", {"\x1b_Gi=31;OK\x1b\\", "\x1b[?62;c"}, {true, false, true}},
        {"a sixel terminal, its reply in pieces", {"\x1b[?6", "2;4;", "22c"}, {false, true, true}},
        {"a terminal that says nothing", {}, {}},
    };
    for (const TerminalCase& c : cases) {
        FakeTerminal term(c.reply);
        if (!term.Open()) GTEST_SKIP() << "no pseudo-terminal";
        // 300 ms leaves room for three pieces sent 10 ms apart; the silent terminal has to run
        // into this limit and give the default result.
        const ImageSupport got =
            con::image::ProbeImageSupport(term.Slave(), std::chrono::milliseconds(300));
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(term.Received(), con::image::kProbeQuery) << c.name;
        // In canonical mode a reply without a newline would not be delivered, and with echo on it
        // would be sent back to the terminal.
        EXPECT_EQ(term.ModesWhileAsked() & (ICANON | ECHO), 0u) << c.name << ": not raw";
        termios after{};
        tcgetattr(term.Slave(), &after);
        EXPECT_EQ(after.c_lflag, term.Before().c_lflag) << c.name;
        EXPECT_EQ(after.c_iflag, term.Before().c_iflag) << c.name;
        EXPECT_EQ(after.c_oflag, term.Before().c_oflag) << c.name;
    }
}

TEST(ProbeImageSupport, NoTerminalGetsNothingWritten) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(con::image::ProbeImageSupport(fds[1]), ImageSupport{});
    // The write end has to be closed first: the read below then meets the end of the file instead
    // of blocking, while a stray byte would make it return 1.
    close(fds[1]);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0);  // end of file: nothing was written
    close(fds[0]);
}

}  // namespace
