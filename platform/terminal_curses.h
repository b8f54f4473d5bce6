// The few ncurses operations the terminal backend needs, behind plain functions so that the
// library's macros (clear, move, erase, timeout, OK, ERR, ...) stay in terminal_curses.cpp.
#pragma once

#include <string>
#include <string_view>

namespace con::curses {

// Starts ncurses on stdin/stdout in raw mode without echo; false when the terminal is unknown.
bool Open();
// Leaves ncurses: the terminal gets back its modes, the normal screen and cursor.
void Close();
// After the process was stopped and continued: raw mode again.
void ResumeProgramMode();

bool HasColors();
void StartColor();
int Colors();      // after StartColor: the colours the terminal has
int ColorPairs();  // after StartColor: the colour pairs ncurses can keep
void InitPair(int pair, int fg, int bg);

// A string capability of the terminal, "" when it has none; with one numeric parameter.
std::string Capability(const char* name);
std::string Capability(const char* name, int param);

enum Look : unsigned { kBold = 1, kBlink = 2, kReverse = 4 };

// One cell (0-based row and column): a Unicode glyph, or a plain ASCII character or VT100
// line-drawing letter for terminals without Unicode.
void PutGlyph(int row, int col, char32_t glyph, unsigned look, int pair);
void PutAscii(int row, int col, char ch, bool lineDrawing, unsigned look, int pair);
// Plain text (the notice on a small terminal).
void PutText(int row, int col, std::string_view text);

// Tells ncurses the terminal's size (when it differs from what ncurses has).
void Resize(int rows, int cols);
// Blanks the whole terminal and repaints it completely at the next update.
void ClearAll();
void PlaceCursor(int row, int col);
void SetCursorVisibility(int v);  // 0 hidden, 1 normal, 2 very visible
// Sends what changed since the last update.
void Update();

}  // namespace con::curses
