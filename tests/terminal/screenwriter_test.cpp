// The bytes the screen writer sends, played on a small terminal emulator: what the terminal
// then shows must be the model, frame after frame, and no control byte may reach it.
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_terminfo.h"
#include "platform/text/cp437.h"

namespace {

using con::Cell;
using con::Screen;
using con::ScreenWriter;
using con::TerminalCaps;

// Builds terminal descriptions, drives ScreenWriter with them and judges its bytes by their
// effect. PlayFrames edits a Screen model with Scribble, asks the writer for a frame, feeds the
// bytes to an Emulator and compares the emulator's cells with what Expected derives from the
// model. Writer, emulator and model live through all the frames of one run, so a wrong incremental
// update shows up as a difference. In those runs Enter and Clear come before the first Frame. The
// shorter tests check exact bytes, monochrome attributes and the sequences sent on leaving.
TerminalCaps XtermCaps(int colors) {
    TerminalCaps c;
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.clear = "\x1b[H\x1b[2J";
    c.sgr0 = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.rev = "\x1b[7m";
    c.setaf = colors >= 16 ? "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"
                           : "\x1b[3%p1%dm";
    c.setab = colors >= 16 ? "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"
                           : "\x1b[4%p1%dm";
    c.op = "\x1b[39;49m";
    c.smacs = "\x1b(0";
    c.rmacs = "\x1b(B";
    // Each pair maps a character to itself. Expected looks for the first character of a pair and
    // takes that same character as the glyph, so a table mapping to other characters would not
    // match it.
    c.acsc = "++,,--..00``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.smcup = "\x1b[?1049h";
    c.rmcup = "\x1b[?1049l";
    c.rmam = "\x1b[?7l";
    c.smam = "\x1b[?7h";
    c.cnorm = "\x1b[?25h";
    c.cvvis = "\x1b[?12;25h";
    c.ss = "\x1b[%p1%d q";
    c.se = "\x1b[2 q";
    c.colors = colors;
    return c;
}

// What one cell of the emulated terminal shows.
struct Shown {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, lineDrawing = false;
    // Comparing all fields keeps a letter q apart from the horizontal line that q draws in the
    // line-drawing set.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Shown.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "'" << s.glyph << "'" << (s.lineDrawing ? " line-drawing" : "") << " fg " << s.fg
        << " bg " << s.bg << (s.bold ? " bold" : "") << (s.blink ? " blink" : "")
        << (s.reverse ? " reverse" : "");
}

// Just enough of a VT100/xterm for the writer's output: cursor moves, clearing, attributes,
// the line-drawing set, UTF-8 text, without automatic margins.
class Emulator {
public:
    explicit Emulator(int rows = 25, int cols = 80) : rows(rows), cols(cols) {}
    // Members are initialised in declaration order, so rows and cols must stay ahead of cells,
    // whose size is computed from them.
    int rows, cols;
    std::vector<Shown> cells = std::vector<Shown>(static_cast<std::size_t>(rows * cols));
    int row = 0, col = 0, cursorStyle = -1;
    std::string error;

    // An error ends the play and stays set, so later calls do nothing. A sequence must be complete
    // within one string, since no partial escape is carried over to the next call.
    void Play(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size() && error.empty();) i = Step(bytes, i);
    }
    // Takes row then column, both from 0, whereas Screen::At takes column then row, both from 1.
    const Shown& At(int r, int c) const { return cells[static_cast<std::size_t>(r * cols + c)]; }

private:
    Shown pen;
    bool g0LineDrawing = false, g1LineDrawing = true, shiftedOut = false;

    std::size_t Step(const std::string& b, std::size_t i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == 0x1B) return Escape(b, i);
        if (c == 0x0E || c == 0x0F) {  // shift out / in: the line-drawing set as G1
            shiftedOut = c == 0x0E;
            return i + 1;
        }
        // Carriage return, line feed and backspace count as errors as well, so apart from
        // printing, the writer has to move the cursor with escapes.
        if (c < 0x20 || c == 0x7F) {
            error = "control byte " + std::to_string(c) + " at " + std::to_string(i);
            return b.size();
        }
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        Shown s = pen;
        s.glyph = b.substr(i, len);
        s.lineDrawing = shiftedOut ? g1LineDrawing : g0LineDrawing;
        if (row >= rows || col >= cols) {
            error = "a glyph outside the terminal at " + std::to_string(i);
            return b.size();
        }
        cells[static_cast<std::size_t>(row * cols + col)] = s;
        // The cursor stays in the last column after a glyph there, so another glyph without a move
        // would overwrite it rather than wrap.
        if (col < cols - 1) ++col;
        return i + len;
    }

    std::size_t Escape(const std::string& b, std::size_t i) {
        if (i + 2 < b.size() && (b[i + 1] == '(' || b[i + 1] == ')')) {
            (b[i + 1] == '(' ? g0LineDrawing : g1LineDrawing) = b[i + 2] == '0';
            return i + 3;
        }
        if (i + 1 < b.size() && (b[i + 1] == '7' || b[i + 1] == '8'))
            return i + 2;  // save, restore
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            error = "unknown escape at " + std::to_string(i);
            return b.size();
        }
        // Skips to the final byte, 0x40 to 0x7E. The space in "\x1b[3 q" lies below that range and
        // stays in the parameters, where atoi ignores it.
        std::size_t j = i + 2;
        while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
        std::string params = b.substr(i + 2, j - i - 2);
        char f = j < b.size() ? b[j] : 0;
        std::vector<int> p;
        // The <= makes an empty list yield one 0, so "\x1b[m" acts as a reset; "12;40" yields 12
        // and 40.
        for (std::size_t k = 0; k <= params.size();) {
            std::size_t e = params.find(';', k);
            if (e == std::string::npos) e = params.size();
            p.push_back(std::atoi(params.substr(k, e - k).c_str()));
            k = e + 1;
        }
        if (f == 'H') {
            row = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            col = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        } else if (f == 'J') {
            for (Shown& s : cells) s = Shown{};
        } else if (f == 'm') {
            // An extended colour such as 38;5;200 is skipped whole by adding 2 to k; otherwise its
            // 5 would be taken for blink. Codes not listed leave the pen unchanged.
            for (std::size_t k = 0; k < p.size(); ++k) {
                int v = p[k];
                if (v == 0)
                    pen = Shown{};
                else if (v == 1)
                    pen.bold = true;
                else if (v == 5)
                    pen.blink = true;
                else if (v == 7)
                    pen.reverse = true;
                else if (v >= 30 && v <= 37)
                    pen.fg = v - 30;
                else if (v >= 40 && v <= 47)
                    pen.bg = v - 40;
                else if (v >= 90 && v <= 97)
                    pen.fg = v - 90 + 8;
                else if (v == 39)
                    pen.fg = -1;
                else if (v == 49)
                    pen.bg = -1;
                else if (v == 38 || v == 48)
                    k += 2;
            }
        } else if (f == 'q') {
            cursorStyle = p.empty() ? 0 : p[0];
        }
        return j + 1;
    }
};

// PC colours carry blue in bit 0 and red in bit 2, ANSI colours the reverse, so the table swaps
// them and bit 3 is kept: PC 12 gives 1 + 8 = 9.
int Ansi(int pc) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[pc & 7] + (pc & 8);
}

// What a cell of the model must look like.
Shown Expected(Cell c, bool utf8, const TerminalCaps& caps, bool mono) {
    int colors = caps.colors;
    Shown s;
    int fg = con::AttrFg(c.attr), bg = con::AttrBg(c.attr);
    // Without colours, text whose foreground equals its background would become readable, so a
    // blank is expected instead.
    uint8_t ch = mono && fg == bg ? ' ' : c.ch;
    if (utf8) {
        s.glyph = platform::cp437::Utf8(ch);
    } else {
        platform::cp437::Fallback f = platform::cp437::Ascii(ch);
        bool drawn = false;
        for (std::size_t i = 0; f.lineDrawing && !caps.smacs.empty() && i + 1 < caps.acsc.size();
             i += 2)
            drawn = drawn || caps.acsc[i] == f.ch;
        s.glyph = std::string(
            1, f.lineDrawing && !drawn ? platform::cp437::PlainLineDrawing(f.ch) : f.ch);
        s.lineDrawing = drawn;
    }
    s.blink = con::AttrBlink(c.attr);
    if (mono) {
        // Backgrounds 0 and 1, black and blue, count as plain and higher ones as reversed. The
        // early return leaves both colours at -1, so a colour set in monochrome fails the
        // comparison.
        s.reverse = bg > 1;
        s.bold = fg >= 8;
        return s;
    }
    // Below 16 colours bold stands for the upper eight: foreground 12 becomes Ansi(4) = 1 with
    // bold, while with 16 or more it is Ansi(12) = 9 without bold.
    s.fg = colors >= 16 ? Ansi(fg) : Ansi(fg & 7);
    s.bold = colors < 16 && fg >= 8;
    s.bg = Ansi(bg);
    return s;
}

// Random edits of the kind the program makes: runs of one character and colour, boxes of
// line-drawing characters, single cells, and the cursor moving.
void Scribble(Screen& s, std::mt19937& rng) {
    // The standard fixes the sequence of mt19937, and a plain remainder keeps the picks the same
    // everywhere, so a failing frame number can be reproduced.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const uint8_t kChars[] = {' ', 'A', 'z', 177, 196, 205, 186, 201,
                                     188, 223, 16,  1,   130, 255, 0,   127};
    int edits = 1 + pick(6);
    for (int e = 0; e < edits; ++e) {
        int y = 1 + pick(25), x = 1 + pick(80), len = 1 + pick(e % 2 ? 80 : 4);
        Cell c{kChars[pick(sizeof kChars)], static_cast<uint8_t>(pick(256))};
        for (int k = 0; k < len && x + k <= 80; ++k) s.At(x + k, y) = c;
    }
    s.cursorX = 1 + pick(80);
    s.cursorY = 1 + pick(25);
    s.shape = pick(4) == 0 ? con::CursorShape::HalfBlock : con::CursorShape::Normal;
}

// Frames on a terminal of the given size: a larger one shows the screen in its middle and
// nothing around it.
void PlayFrames(const std::string& name, const TerminalCaps& caps, bool utf8, int rows = 25,
                int cols = 80) {
    SCOPED_TRACE(name + (utf8 ? ", UTF-8" : ", plain characters") + ", " + std::to_string(cols) +
                 "x" + std::to_string(rows));
    ScreenWriter w(caps, utf8, false);
    bool mono = w.Monochrome();
    Emulator term(rows, cols);
    // Integer division puts an odd spare row or column below or to the right: 40 rows by 132
    // columns give top 7 and left 26, 26 by 81 give 0 and 0.
    const int top = (rows - 25) / 2, left = (cols - 80) / 2;
    std::string out = w.Enter();
    w.Clear(rows, cols, out);
    Screen model;
    std::mt19937 rng(7);
    for (int frame = 0; frame < 200; ++frame) {
        if (frame > 0) Scribble(model, rng);
        w.Frame(model, out);
        term.Play(out);
        out.clear();
        ASSERT_EQ(term.error, "") << "frame " << frame;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                const int sy = y - top, sx = x - left;
                const bool inside = sy >= 0 && sy < 25 && sx >= 0 && sx < 80;
                const Shown want =
                    inside ? Expected(model.At(sx + 1, sy + 1), utf8, caps, mono) : Shown{};
                ASSERT_EQ(term.At(y, x), want)
                    << "frame " << frame << ", column " << x + 1 << ", row " << y + 1;
            }
        }
        ASSERT_EQ(term.row, top + model.cursorY - 1) << "frame " << frame;
        ASSERT_EQ(term.col, left + model.cursorX - 1) << "frame " << frame;
        // Cursor style 1 is a blinking block and 3 a blinking underline. A terminal without ss
        // cannot be told a shape, so nothing is checked there.
        if (!caps.ss.empty()) {
            ASSERT_EQ(term.cursorStyle, model.shape == con::CursorShape::HalfBlock ? 1 : 3);
        }
    }
}

TEST(ScreenWriter, TheTerminalShowsTheModelAfterEveryFrame) {
    PlayFrames("xterm, 256 colours", XtermCaps(256), true);
    PlayFrames("xterm, 8 colours", XtermCaps(8), true);
    PlayFrames("xterm, 256 colours", XtermCaps(256), false);
    PlayFrames("xterm, 256 colours", XtermCaps(256), true, 40, 132);
    PlayFrames("xterm, 8 colours", XtermCaps(8), false, 26, 81);
}

// The same with the descriptions the terminfo database has for real terminals.
TEST(ScreenWriter, RealTerminalDescriptions) {
    const char* old = std::getenv("TERM");
    // A later setenv may invalidate the pointer from getenv, so the value is copied first.
    std::string saved = old ? old : "";
    int played = 0;
    for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "xterm", "linux",
                             "rxvt", "vt100"}) {
        setenv("TERM", term, 1);
        if (!con::terminfo::Load()) continue;  // not installed here
        TerminalCaps caps = con::terminfo::Caps();
        con::terminfo::Unload();
        PlayFrames(term, caps, true);
        PlayFrames(term, caps, false);
        ++played;
    }
    if (old)
        setenv("TERM", saved.c_str(), 1);
    else
        unsetenv("TERM");
    // Entries that are not installed are passed over, so without this a machine with none of them
    // would pass having tested nothing.
    EXPECT_GT(played, 0) << "no terminal description found";
}

TEST(ScreenWriter, SendsOnlyWhatChanged) {
    ScreenWriter w(XtermCaps(256), true, false);
    std::string out;
    w.Clear(25, 80, out);
    Screen s;
    w.Frame(s, out);
    out.clear();
    w.Frame(s, out);
    EXPECT_EQ(out, "") << "an unchanged screen sends nothing";
    // This is column 40, row 12, which the move names as 12;40. The expected bytes hold no
    // attribute code, so 7 on 0 must be the colour already in force.
    s.At(40, 12) = Cell{'x', con::MakeAttr(7, 0)};
    w.Frame(s, out);
    EXPECT_EQ(out, "\x1b[12;40Hx\x1b[1;1H") << "one cell: move, glyph, cursor back";
}

TEST(ScreenWriter, MonochromeUsesReverseAndBoldOnly) {
    ScreenWriter w(XtermCaps(256), true, true);
    EXPECT_TRUE(w.Monochrome());
    EXPECT_TRUE(ScreenWriter(XtermCaps(0), true, false).Monochrome()) << "no colours";
    Emulator term;
    std::string out;
    w.Clear(25, 80, out);
    Screen s;
    s.At(1, 1) = Cell{'H', con::MakeAttr(15, 4)};  // a highlighted item: white on red
    s.At(2, 1) = Cell{'i', con::MakeAttr(7, 1)};   // a plain item: light grey on blue
    s.At(3, 1) = Cell{'x', con::MakeAttr(0, 0)};   // hidden: black on black
    w.Frame(s, out);
    term.Play(out);
    ASSERT_EQ(term.error, "");
    EXPECT_TRUE(term.At(0, 0).reverse);
    EXPECT_TRUE(term.At(0, 0).bold);
    EXPECT_EQ(term.At(0, 0).fg, -1);
    EXPECT_FALSE(term.At(0, 1).reverse);
    EXPECT_FALSE(term.At(0, 1).bold);
    EXPECT_EQ(term.At(0, 2).glyph, " ");
}

// Only the presence of each sequence is checked, not the order, and Leave is called on a writer
// that never entered.
TEST(ScreenWriter, LeavingPutsTheTerminalBack) {
    ScreenWriter w(XtermCaps(256), true, false);
    std::string leave = w.Leave();
    EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos) << "the normal screen";
    EXPECT_NE(leave.find("\x1b[?7h"), std::string::npos) << "automatic margins";
    EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos) << "a visible cursor";
    EXPECT_NE(leave.find("\x1b[2 q"), std::string::npos) << "the cursor's own shape";
    EXPECT_NE(leave.find("\x1b[39;49m"), std::string::npos) << "the default colours";
}

}  // namespace
