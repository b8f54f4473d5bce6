// The screen toolkit's key reader and painters.
#pragma once

#include <cstdint>
#include <string>

// Box-growing speed: 50 and above draw the frames with no pause between them.
extern long SPEED;
void TOOLKIT_INIT();

// Waits for one key: an ordinary key gives its character code, a two-part key 128 + scan code.
uint8_t GETKEY();

// Sets every cell of the rectangle to the character in bg * 16 + fg.
void FILLSCREEN(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch);

// The characters of a box style: corners top left, top right, bottom left, bottom right, then
// horizontal and vertical line.
struct BOXCHARS {
    uint8_t tl, tr, bl, br, h, v;
};
BOXCHARS BOXSTYLE(int style);

// Draws a filled, framed box at once.
void FBOX(int x1, int y1, int x2, int y2, int fg, int bg, int style);
// Draws a filled, framed box growing from the middle of the rectangle to its full size.
void GROWFBOX(int x1, int y1, int x2, int y2, int fg, int bg, int style);

// count copies of ch; a count outside 1 to 80 gives one copy.
std::string REPLICATE(int count, uint8_t ch);

// Writes text straight into the cells from (x, y) in attribute attr, cut at column 80.
void PAINTTEXT(int x, int y, std::string_view text, uint8_t attr);
