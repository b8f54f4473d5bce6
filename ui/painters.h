// The screen toolkit's key reader and painters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"

namespace ui {

// The box-growing speed the program runs at: 50 and above draw the frames with no pause.
constexpr long kNoPauseSpeed = 50;

// Waits for one key; a two-part key of a scan code above 127 (the enhanced keyboard's extra
// keys) is passed over, as the toolkit's reader had no code for it.
keys::Key GetKey();

// A mouse key as the keys it stands for: its moves as the arrows, the left button as Enter and
// the right button as Esc; every other key, and a press with a place, unchanged.
keys::Key MouseAsKeys(keys::Key k);

// Sets every cell of the rectangle to the character in bg * 16 + fg.
void FillScreen(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch);

// The characters of a box style: corners top left, top right, bottom left, bottom right, then
// horizontal and vertical line.
struct BoxChars {
    uint8_t tl, tr, bl, br, h, v;
};
BoxChars BoxStyle(int style);

// Draws a filled, framed box at once.
void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int style);
// Draws a filled, framed box growing from the middle of the rectangle to its full size; below
// kNoPauseSpeed each frame is followed by a pause, the longer the slower.
void GrowBox(int x1, int y1, int x2, int y2, int fg, int bg, int style, long speed = kNoPauseSpeed);

// count copies of ch; a count outside 1 to 80 gives one copy.
std::string Replicate(int count, uint8_t ch);

// Writes text straight into the cells from (x, y) in attribute attr, cut at column 80.
void PaintText(int x, int y, std::string_view text, uint8_t attr);

}  // namespace ui
