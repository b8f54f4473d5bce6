// The terminal's description from the terminfo database (ncurses' terminfo library), behind
// plain functions so that the library's macros (lines, columns, clear_screen, OK, ERR, ...)
// stay in terminal_terminfo.cpp.
#pragma once

#include <string>

#include "platform/terminal/terminal_output.h"

namespace con::terminfo {

// Reads the description of the terminal named by TERM; false when there is none.
bool Load();
void Unload();

// A string capability without its padding marks, "" when the terminal has none.
std::string Str(const char* cap);
// A capability string (as Str gave it) with parameters filled in.
std::string Format(const std::string& capString, int p1, int p2 = 0);
int Num(const char* cap);  // -1 when absent
bool Flag(const char* cap);

// The control strings the screen writer needs, from the loaded description.
TerminalCaps Caps();

}  // namespace con::terminfo
