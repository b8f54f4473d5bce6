// The directory picker: a box of the names in a directory that match a mask, to pick one file
// from, changing into subdirectories on the way.
#pragma once

#include <string>

namespace ui {

// The picker's settings (colours are foreground on the background BACCOL).
struct PickerSettings {
    int TOPX = 15, TOPY = 5;  // top-left corner of the box
    int COLS = 4, ROWS = 15;  // names per row and rows of names per page
    bool DATETIME = true;     // show size, date and time of the highlighted file
    bool CDIR = true;         // Enter on a subdirectory changes into it
    int ATTRIB = 63;          // entries listed: 16 directories, 2 hidden (dot) names, rest files
    int boxType = 1;
    int BOXCOL = 4, BACCOL = 7, NORCOL = 0, DIRCOL = 14, HIFCOL = 15, HIBCOL = 1;
    bool allowEsc = true;
};

extern PickerSettings D;

// Puts the defaults into D: the colours above, or black and white on a monochrome display.
void DefaultPickerSettings();

// Makes pathname the current directory (completing it with a closing separator) and lets the
// user pick an entry matching filemask. Returns the picked file's name (no directory part),
// the single character Esc (27) when the user left or nothing matched, or an empty text, with
// nothing shown, when the directory cannot be made current or read. The current directory
// stays where the picker left it; entering a subdirectory sets pathname to it and the mask
// to "*.*".
std::string PickFile(std::string& pathname, std::string filemask);

}  // namespace ui
