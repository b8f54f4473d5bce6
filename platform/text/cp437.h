// Code page 437, the PC's character set: the glyph of every byte as Unicode, a plain stand-in
// for terminals that cannot show Unicode, and the way back from a typed character to its byte.
#pragma once

#include <cstdint>

namespace platform::cp437 {

// The Unicode code point of the byte's glyph; 1 to 31 and 127 are the PC's graphic glyphs
// (smileys, card suits, arrows, the house), 0 and 255 show as blanks.
char32_t CodePoint(uint8_t b);

// The glyph as UTF-8, NUL-terminated (one to three bytes); never a control character.
const char* Utf8(uint8_t b);

// What to show without Unicode: a printable ASCII character, or with lineDrawing set a letter
// of the VT100 line-drawing set ('q' horizontal, 'x' vertical, 'l' 'k' 'm' 'j' corners, ...).
struct Fallback {
    char ch;
    bool lineDrawing;
};
Fallback Ascii(uint8_t b);

// An ASCII stand-in for a line-drawing letter, for terminals that cannot draw it.
char PlainLineDrawing(char letter);

// The byte whose glyph is the code point (a few look-alikes included), or -1 when none is.
int FromCodePoint(char32_t cp);

}  // namespace platform::cp437
