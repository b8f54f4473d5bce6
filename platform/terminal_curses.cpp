/*
 * Runs a single ncurses session on the standard streams. Open creates it and sets the keyboard
 * modes, and Close ends it. The Put functions, ClearAll and PlaceCursor change only ncurses'
 * picture in memory; Update then works out the difference and sends it. They all use stdscr, which
 * exists only after Open has succeeded.
 */
#include "platform/terminal_curses.h"

#include <cstdio>
#include <termios.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace con::curses {
namespace {
SCREEN* g_screen = nullptr;
}

bool Open() {
    use_tioctl(TRUE);  // the size comes from the terminal, not from LINES and COLUMNS
    // newterm returns null for an unknown terminal, where initscr would end the process.
    g_screen = newterm(nullptr, stdout, stdin);
    if (!g_screen) return false;
    raw();
    noecho();
    // Without this the Enter key would arrive as a newline instead of a carriage return.
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // never break off an update because a key is waiting
    // Raw mode as ncurses sets it, and: a BREAK is ignored, input keeps all eight bits.
    termios t;
    if (tcgetattr(fileno(stdout), &t) == 0) {
        t.c_iflag |= IGNBRK;
        // ISTRIP would cut off the eighth bit, and IXON would swallow Ctrl+S and Ctrl+Q as flow
        // control.
        t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | BRKINT | IXON | IXOFF);
        tcsetattr(fileno(stdout), TCSANOW, &t);
    }
    // Saves the modes that reset_prog_mode restores later, so it has to follow the tcsetattr
    // above; otherwise the changed flags would be lost on resuming.
    def_prog_mode();
    return true;
}

void Close() {
    if (!g_screen) return;
    // endwin restores the terminal and needs the live screen, so delscreen, which only frees
    // memory, comes second. Clearing the pointer makes a second Close do nothing.
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
}

void ResumeProgramMode() {
    reset_prog_mode();
    // Other programs may have written to the terminal meanwhile, so the next update repaints
    // everything instead of relying on ncurses' record of it.
    clearok(curscr, TRUE);
}

bool HasColors() { return has_colors(); }
int Colors() { return COLORS; }
int ColorPairs() { return COLOR_PAIRS; }
void StartColor() { start_color(); }
void InitPair(int pair, int fg, int bg) {
    init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
}

std::string Capability(const char* name) {
    char* s = tigetstr(name);
    if (!s || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

std::string Capability(const char* name, int param) {
    std::string cap = Capability(name);
    if (cap.empty()) return {};
    char* s = tiparm(cap.c_str(), param);
    return s ? s : "";
}

namespace {
attr_t attrs(unsigned look) {
    attr_t a = A_NORMAL;
    if (look & kBold) a |= A_BOLD;
    if (look & kBlink) a |= A_BLINK;
    if (look & kReverse) a |= A_REVERSE;
    return a;
}
}  // namespace

void PutGlyph(int row, int col, char32_t glyph, unsigned look, int pair) {
    // setcchar expects a wide string that ends in a null character, even for one glyph.
    wchar_t w[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t cc;
    setcchar(&cc, w, attrs(look), static_cast<short>(pair), nullptr);
    mvwadd_wch(stdscr, row, col, &cc);  // the bottom right cell is kept even where this fails
}

void PutAscii(int row, int col, char ch, bool lineDrawing, unsigned look, int pair) {
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into the
    // attribute and colour bits of the chtype.
    chtype c = lineDrawing ? NCURSES_ACS(ch) : static_cast<chtype>(static_cast<unsigned char>(ch));
    mvwaddch(stdscr, row, col, c | attrs(look) | COLOR_PAIR(pair));
}

void PutText(int row, int col, std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    mvwaddnstr(stdscr, row, col, text.data(), static_cast<int>(text.size()));
}

void Resize(int rows, int cols) {
    if (rows != LINES || cols != COLS) resizeterm(rows, cols);
}

void ClearAll() {
    werase(stdscr);
    clearok(curscr, TRUE);
}

void PlaceCursor(int row, int col) { wmove(stdscr, row, col); }
void SetCursorVisibility(int v) { curs_set(v); }

void Update() {
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace con::curses
