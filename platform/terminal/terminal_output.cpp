#include "platform/terminal/terminal_output.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files/fd.h"
#include "platform/terminal/terminal_terminfo.h"
#include "platform/text/cp437.h"

namespace con {
namespace {

// Rewriting this many unchanged cells is cheaper than moving the cursor over them.
constexpr int kGap = 3;

// PC colour numbers to the terminal's (ANSI) numbers: the PC has blue where ANSI has red.
int Ansi(int pc) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[pc & 7] + (pc & 8);
}

void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += buf[--len];
}

// The mouse's presses and wheel are reported (1000) in xterm's SGR form (1006), which has room
// for any column; a terminal without the one or the other ignores it.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h",
                           kMouseOff = "\x1b[?1006l\x1b[?1000l";

}  // namespace

ScreenWriter::ScreenWriter(TerminalCaps caps, bool utf8, bool mono)
    : caps_(std::move(caps)), utf8_(utf8), mono_(mono) {
    if (caps_.colors < 8 || caps_.setaf.empty() || caps_.setab.empty()) mono_ = true;
    sixteen_ = caps_.colors >= 16;
    if (!mono_) {
        for (int c = 0; c < 16; ++c)
            fgSeq_[c] = terminfo::Format(caps_.setaf, sixteen_ ? Ansi(c) : Ansi(c & 7));
        for (int c = 0; c < 8; ++c) bgSeq_[c] = terminfo::Format(caps_.setab, Ansi(c));
    }
    for (std::size_t i = 0; i + 1 < caps_.acsc.size(); i += 2) {
        unsigned char from = static_cast<unsigned char>(caps_.acsc[i]);
        if (from < 128) acs_[from] = caps_.acsc[i + 1];
    }
    if (caps_.smacs.empty()) acs_.fill(0);
    skipLastCell_ = caps_.am && !caps_.xenl && caps_.rmam.empty();
    for (int a = 0; a < 256; ++a)
        looks_[static_cast<std::size_t>(a)] = LookOf(static_cast<uint8_t>(a));
    fastCup_ = caps_.cup == "\x1b[%i%p1%d;%p2%dH";
}

std::string ScreenWriter::Enter() const {
    std::string r = caps_.smcup;
    if (caps_.am) r += caps_.rmam;
    if (!utf8_) r += caps_.enacs;  // some terminals need the line-drawing set switched on
    r += kMouseOn;
    return r;
}

std::string ScreenWriter::Leave() const {
    std::string r = std::string(kMouseOff) + caps_.rmacs + caps_.sgr0;
    if (!mono_) r += caps_.op;
    if (caps_.am && !caps_.rmam.empty()) r += caps_.smam;
    if (!caps_.ss.empty()) r += caps_.se.empty() ? "\x1b[0 q" : caps_.se;
    r += caps_.cnorm;
    r += caps_.rmcup;
    return r;
}

std::string ScreenWriter::Cup(int row, int col) const {
    if (!fastCup_) return terminfo::Format(caps_.cup, row, col);
    std::string r = "\x1b[";
    AppendNumber(r, row + 1);
    r += ';';
    AppendNumber(r, col + 1);
    r += 'H';
    return r;
}

void ScreenWriter::Clear(int rows, int cols, std::string& out) {
    rows_ = rows;
    cols_ = cols;
    top_ = std::max(0, (rows - kRows) / 2);
    left_ = std::max(0, (cols - kCols) / 2);
    if (acsOn_) out += caps_.rmacs;
    acsOn_ = false;
    out += caps_.sgr0;
    out += caps_.clear;
    look_ = Look{};
    lookKnown_ = true;
    row_ = col_ = 0;  // clearing homes the cursor
    valid_ = false;
}

void ScreenWriter::Notice(const std::vector<std::string>& lines, std::string& out) {
    Clear(rows_, cols_, out);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < rows_; ++i) {
        MoveTo(i, 0, out);
        out += lines[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(cols_));
        col_ = -1;
    }
    MoveTo(0, 0, out);
    valid_ = false;
}

ScreenWriter::Look ScreenWriter::LookOf(uint8_t attr) const {
    Look l;
    int fg = AttrFg(attr), bg = AttrBg(attr);
    l.blink = AttrBlink(attr);
    if (mono_) {
        // Black and blue stay dark; the lighter backgrounds (the menus' red highlight among
        // them) become reverse video.
        l.reverse = bg > 1;
        l.bold = fg >= 8;
    } else {
        l.fg = fg;
        l.bg = bg;
        l.bold = !sixteen_ && fg >= 8;
    }
    return l;
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
    if (row == row_ && col == col_) return;
    out += Cup(row, col);
    row_ = row;
    col_ = col;
}

void ScreenWriter::SetLook(const Look& l, std::string& out) {
    if (lookKnown_ && l == look_) return;
    bool reset = !lookKnown_ || (look_.bold && !l.bold) || (look_.blink && !l.blink) ||
                 (look_.reverse && !l.reverse) || (look_.fg >= 0 && l.fg < 0) ||
                 (look_.bg >= 0 && l.bg < 0);
    if (reset) {
        if (acsOn_) out += caps_.rmacs;
        acsOn_ = false;
        out += caps_.sgr0;
        look_ = Look{};
    }
    if (l.bold && !look_.bold) out += caps_.bold;
    if (l.blink && !look_.blink) out += caps_.blink;
    if (l.reverse && !look_.reverse) out += caps_.rev;
    if (l.fg >= 0 && l.fg != look_.fg) out += fgSeq_[static_cast<std::size_t>(l.fg)];
    if (l.bg >= 0 && l.bg != look_.bg) out += bgSeq_[static_cast<std::size_t>(l.bg)];
    look_ = l;
    lookKnown_ = true;
}

void ScreenWriter::Glyph(uint8_t ch, std::string& out) {
    if (utf8_) {
        out += platform::cp437::Utf8(ch);
        return;
    }
    platform::cp437::Fallback f = platform::cp437::Ascii(ch);
    char drawn = f.lineDrawing ? acs_[static_cast<unsigned char>(f.ch)] : 0;
    if (drawn) {
        if (!acsOn_) out += caps_.smacs;
        acsOn_ = true;
        out += drawn;
        return;
    }
    if (acsOn_) out += caps_.rmacs;
    acsOn_ = false;
    out += f.lineDrawing ? platform::cp437::PlainLineDrawing(f.ch) : f.ch;
}

void ScreenWriter::Cell(int row, int col, con::Cell c, std::string& out) {
    if (skipLastCell_ && row == rows_ - 1 && col == cols_ - 1) return;
    MoveTo(row, col, out);
    SetLook(looks_[c.attr], out);
    // Text in the colour of its background is hidden; without colours it must stay so.
    bool hidden = mono_ && AttrFg(c.attr) == AttrBg(c.attr);
    Glyph(hidden ? ' ' : c.ch, out);
    col_ = col + 1 < cols_ ? col + 1 : -1;  // at the last column the cursor stays put
}

void ScreenWriter::Frame(const Screen& s, std::string& out) {
    auto changed = [&](int i) { return !valid_ || s.cells[i] != shown_.cells[i]; };
    for (int y = 0; y < kRows; ++y) {
        const int base = y * kCols;
        for (int x = 0; x < kCols;) {
            if (!changed(base + x)) {
                ++x;
                continue;
            }
            int last = x;
            for (int k = x + 1; k < kCols && k - last <= kGap; ++k)
                if (changed(base + k)) last = k;
            for (int k = x; k <= last; ++k) Cell(top_ + y, left_ + k, s.cells[base + k], out);
            x = last + 1;
        }
    }
    shown_ = s;
    valid_ = true;
    int shape = static_cast<int>(s.shape);
    if (shape != shape_) {
        shape_ = shape;
        bool half = s.shape == CursorShape::HalfBlock;
        // The PC's cursors: an underline normally, a block for the half-height one.
        if (!caps_.ss.empty())
            out += terminfo::Format(caps_.ss, half ? 1 : 3);
        else
            out += half && !caps_.cvvis.empty() ? caps_.cvvis : caps_.cnorm;
    }
    int cx = std::clamp(s.cursorX, 1, kCols), cy = std::clamp(s.cursorY, 1, kRows);
    MoveTo(top_ + cy - 1, left_ + cx - 1, out);
}

void TerminalOutput::Start() {
    out_ = writer_.Enter();
    UpdateSize();
    AskForRoom();
    Send();
}

// One write for everything built up. After a failed write the terminal shows an unknown part
// of it: the next frame is drawn anew.
void TerminalOutput::Send() {
    if (platform::WriteAll(STDOUT_FILENO, out_) != 0) lost_ = true;
    out_.clear();
}

// xterm and its kin can be asked for a larger window; too small, it is asked for the screen's
// size. Other terminals may not know the request, and are not sent it.
void TerminalOutput::AskForRoom() {
    const char* term = std::getenv("TERM");
    if (!tooSmall_ || !term || std::strncmp(term, "xterm", 5) != 0) return;
    out_ += "\x1b[8;" + std::to_string(std::max(rows_, kRows)) + ";" +
            std::to_string(std::max(cols_, kCols)) + "t";
}

void TerminalOutput::UpdateSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
    }
    tooSmall_ = rows_ < kRows || cols_ < kCols;
    writer_.Clear(rows_, cols_, out_);
    noticeShown_ = false;
}

bool TerminalOutput::TakeLost() {
    const bool lost = lost_;
    lost_ = false;
    return lost;
}

void TerminalOutput::ShowNotice() {
    if (noticeShown_) return;
    char now[48];
    std::snprintf(now, sizeof now, "to 80 x 25 (now %d x %d).", cols_, rows_);
    writer_.Notice({"Please enlarge the terminal", now, "Ctrl+C quits."}, out_);
    Send();
    noticeShown_ = !lost_;  // shown again after the next key or resize
    lost_ = false;
}

void TerminalOutput::Frame(const Screen& s) {
    writer_.Frame(s, out_);
    Send();
}

}  // namespace con
