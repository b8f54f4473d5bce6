/*
 * Reads keys and paints character cells for the dialogs. Every painter ends in Put, which drops
 * cells outside the screen, so a rectangle or text may hang over an edge. Colours are first packed
 * into one attribute, except in PaintText, which is handed a ready one. GrowBox alone flushes,
 * between its frames, and leaves its finished box unflushed like the other painters.
 */
#include "ui/painters.h"

#include <algorithm>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"

namespace ui {

keys::Key GetKey() {
    for (;;) {
        const keys::Key k = con::ReadKey();
        if (keys::ScanOf(k) <= 127) return k;
    }
}

keys::Key MouseAsKeys(keys::Key k) {
    switch (k) {
        case keys::kMouseUp:
            return keys::kUp;
        case keys::kMouseDown:
            return keys::kDown;
        case keys::kMouseLeft:
            return keys::kLeft;
        case keys::kMouseRight:
            return keys::kRight;
        case keys::kMouseLeftButton:
            return keys::kEnter;
        case keys::kMouseRightButton:
            return keys::kEsc;
        default:
            return k;
    }
}

namespace {

// A colour argument as the toolkit takes it: 16 and above blink.
uint8_t AttrOf(int fg, int bg) { return con::MakeAttr(fg & 15, bg & 7, fg >= 16); }

void Put(int x, int y, uint8_t ch, uint8_t attr) {
    if (x < 1 || x > con::kCols || y < 1 || y > con::kRows) return;
    con::MutableScreen().At(x, y) = con::Cell{ch, attr};
}

}  // namespace

void FillScreen(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch) {
    uint8_t a = AttrOf(fg, bg);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) Put(x, y, ch, a);
}

// Style 3 pairs the horizontal line of style 1 with the vertical of style 2, style 4 the reverse,
// each with its own corners. A number outside 0 to 4 is itself the character for all six parts,
// cut to its low byte.
BoxChars BoxStyle(int style) {
    switch (style) {
        case 0:
            return {' ', ' ', ' ', ' ', ' ', ' '};
        case 1:
            return {218, 191, 192, 217, 196, 179};
        case 2:
            return {201, 187, 200, 188, 205, 186};
        case 3:
            return {214, 183, 211, 189, 196, 186};
        case 4:
            return {213, 184, 212, 190, 205, 179};
        default: {
            auto c = static_cast<uint8_t>(style);
            return {c, c, c, c, c, c};
        }
    }
}

void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
    if (x1 > x2 || y1 > y2) return;
    const uint8_t a = AttrOf(fg, bg);
    const BoxChars b = BoxStyle(style);
    FillScreen(x1, y1, x2, y2, fg, bg, ' ');
    for (int x = x1; x <= x2; ++x) {
        Put(x, y1, b.h, a);
        Put(x, y2, b.h, a);
    }
    for (int y = y1; y <= y2; ++y) {
        Put(x1, y, b.v, a);
        Put(x2, y, b.v, a);
    }
    // Corners go last, since both loops above have put line characters in these cells.
    Put(x1, y1, b.tl, a);
    Put(x2, y1, b.tr, a);
    Put(x1, y2, b.bl, a);
    Put(x2, y2, b.br, a);
}

void GrowBox(int x1, int y1, int x2, int y2, int fg, int bg, int style, long speed) {
    if (x1 > x2 || y1 > y2) return;
    // Columns grow two a side while the box is much wider than tall, so that both directions
    // reach full size at about the same frame.
    const int dx = (x2 - x1) > 2 * (y2 - y1) ? 2 : 1;
    // For columns 1 to 10 and rows 1 to 5 the frames span columns 5-6, 3-8 and 1-10, and rows 3-4,
    // 2-5 and 1-5.
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    int l = cx, r = std::min(cx + 1, x2), t = cy, b = std::min(cy + 1, y2);
    for (;;) {
        DrawBox(l, t, r, b, fg, bg, style);
        if (l == x1 && r == x2 && t == y1 && b == y2) break;
        con::Flush();
        // Speed 0 or below gives Delay(10), 40 gives Delay(2), and 46 to 49 round down to
        // Delay(0).
        if (speed < kNoPauseSpeed)
            con::Delay(static_cast<int>(kNoPauseSpeed - std::max(speed, 0L)) / 5);
        // Clamping stops each side exactly on its target, which the equality test that ends the
        // loop relies on.
        l = std::max(x1, l - dx);
        r = std::min(x2, r + dx);
        t = std::max(y1, t - 1);
        b = std::min(y2, b + 1);
    }
    DrawBox(x1, y1, x2, y2, fg, bg, style);
}

std::string Replicate(int count, uint8_t ch) {
    if (count < 1 || count > 80) count = 1;
    return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

void PaintText(int x, int y, std::string_view text, uint8_t attr) {
    for (char c : text) Put(x++, y, static_cast<uint8_t>(c), attr);
}

}  // namespace ui
