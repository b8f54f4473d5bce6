// Turns the console model into the bytes a terminal needs to show it: only the cells that
// changed since the last frame, with few cursor moves and attribute changes. Keeps its own copy
// of what the terminal shows.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/console.h"

namespace con {

// The terminal's control strings (terminfo capabilities); templates take their parameters
// as terminfo describes.
struct TerminalCaps {
    std::string cup;  // move the cursor: row, column (0-based)
    std::string clear, sgr0, bold, blink, rev;
    std::string setaf, setab, op;  // colours, one parameter
    std::string smacs, rmacs, acsc, enacs;
    std::string smcup, rmcup;  // the alternate screen
    std::string rmam, smam;    // automatic margins off and on
    std::string cnorm, cvvis;
    std::string ss, se;  // cursor style (DECSCUSR), one parameter
    int colors = 0;
    bool am = true, xenl = true;
};

class ScreenWriter {
public:
    // mono: show no colours even if the terminal has them.
    ScreenWriter(TerminalCaps caps, bool utf8, bool mono);

    bool Monochrome() const { return mono_; }
    // What takes the terminal over (alternate screen, no automatic margins, the mouse reported)
    // and gives it back.
    std::string Enter() const;
    std::string Leave() const;

    // Blanks a terminal of the given size; the next frame draws every cell. A terminal larger
    // than the screen shows it in its middle.
    void Clear(int rows, int cols, std::string& out);
    // Appends what the terminal needs to show the screen, cursor and cursor shape included.
    void Frame(const Screen& s, std::string& out);
    // Lines of plain text at the top left of a blank terminal.
    void Notice(const std::vector<std::string>& lines, std::string& out);
    // The terminal's rows and columns above and left of the screen's first cell.
    int Top() const { return top_; }
    int Left() const { return left_; }

private:
    struct Look {
        int fg = -1, bg = -1;  // PC colours; -1: the terminal's default
        bool bold = false, blink = false, reverse = false;
        bool operator==(const Look&) const = default;
    };
    Look LookOf(uint8_t attr) const;
    void MoveTo(int row, int col, std::string& out);
    void SetLook(const Look& l, std::string& out);
    void Glyph(uint8_t ch, std::string& out);
    void Cell(int row, int col, con::Cell c, std::string& out);
    std::string Cup(int row, int col) const;

    TerminalCaps caps_;
    bool utf8_;
    bool mono_;
    bool sixteen_ = false;       // 16 foreground colours; otherwise bright is bold
    bool skipLastCell_ = false;  // writing the bottom right cell would scroll the terminal
    bool fastCup_ = false;
    std::array<std::string, 16> fgSeq_;
    std::array<std::string, 8> bgSeq_;
    std::array<char, 128> acs_{};  // line-drawing letter -> the terminal's character
    std::array<Look, 256> looks_;  // by attribute byte

    Screen shown_;
    bool valid_ = false;
    int rows_ = kRows, cols_ = kCols;
    int top_ = 0, left_ = 0;   // where the screen's first cell is on the terminal
    int row_ = -1, col_ = -1;  // the terminal's cursor; -1: not known
    Look look_;
    bool lookKnown_ = false;
    bool acsOn_ = false;
    int shape_ = -1;
};

// The terminal's screen side: what the screen writer builds goes out in one write, and the
// terminal's size tells whether the screen fits.
class TerminalOutput {
public:
    TerminalOutput(TerminalCaps caps, bool utf8, bool mono)
        : writer_(std::move(caps), utf8, mono) {}

    bool Monochrome() const { return writer_.Monochrome(); }
    int Top() const { return writer_.Top(); }
    int Left() const { return writer_.Left(); }
    // What gives the terminal back (the mouse, attributes, cursor, the normal screen).
    std::string Leave() const { return writer_.Leave(); }
    // Takes the terminal over and blanks it.
    void Start();
    // Takes it over again after the program was stopped and continued; the next send does it.
    void Resume() { out_ += writer_.Enter(); }
    // Asks the terminal its size and starts a full repaint.
    void UpdateSize();
    // True when a write failed since the last call: what the terminal shows is not known.
    bool TakeLost();
    bool TooSmall() const { return tooSmall_; }
    // The notice that asks for a larger terminal, unless it is up already.
    void ShowNotice();
    // Shows the screen.
    void Frame(const Screen& s);

private:
    void Send();
    void AskForRoom();

    ScreenWriter writer_;
    std::string out_;  // bytes of the frame being built
    int rows_ = kRows, cols_ = kCols;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    bool lost_ = false;
};

}  // namespace con
