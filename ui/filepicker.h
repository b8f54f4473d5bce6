// The directory picker: a box of the names in a directory that match a mask, to pick one file
// from, changing into subdirectories on the way.
#pragma once

#include <string>

#include "platform/files/dospath.h"
#include "ui/colours.h"

namespace ui {

// The picker's settings (colours are foreground on the background backColor).
struct PickerSettings {
    int topX = 15, topY = 5;       // top-left corner of the box
    int columns = 4, rows = 15;    // names per row and rows of names per page
    bool dateTime = true;          // show size, date and time of the highlighted file
    bool enterDirectories = true;  // Enter on a subdirectory changes into it
    int attributes = 63;  // entries listed: 16 directories, 2 hidden (dot) names, rest files
    int boxType = 1;
    int boxColor = kPickerFrame, backColor = kPickerBack, normalColor = kPickerText,
        directoryColor = kPickerDirectory, highlightColor = kPickerHighlight,
        highlightBack = kPickerHighlightBack;
    bool allowEsc = true;
};

// The default settings: the colours above, or black and white on a monochrome display.
PickerSettings DefaultPickerSettings();

// What became of a pick: a file's name (no directory part), the user left (Esc, or Enter when
// nothing matched), or the directory could not be made current or read (nothing was shown).
struct PickAnswer {
    enum class Outcome { Picked, Left, Unreadable };
    Outcome outcome = Outcome::Left;
    std::string name;
};

// Makes pathname the current directory (completing it with a closing separator) and lets the
// user pick an entry matching mask. The current directory stays where the picker left it;
// entering a subdirectory sets pathname to it and the mask to "*.*".
PickAnswer PickFile(dos::Files& files, std::string& pathname, std::string mask,
                    const PickerSettings& settings);

}  // namespace ui
