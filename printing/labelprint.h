// Printing copies of the current label, and the paper layout of a label pitch that the
// alignment test and the batch run print to as well.
#pragma once

#include <cstdint>
#include <string_view>

#include "labels/labelfile.h"

namespace printing {

// A copies answer read as a whole number: the number (0 when the answer is invalid) and the
// 1-based position of the character that made it invalid (0 when it is valid).
struct CopiesAnswer {
    int16_t number = 0;
    int16_t code = 0;
};

// Reads a typed copies answer: leading spaces, an optional "+" or "-", then decimal digits or
// "$" and hexadecimal digits, and nothing after. No digits, anything left over, or a value
// outside -32768..32767 make the answer invalid.
CopiesAnswer ParseCopies(std::string_view typed);

// One printed line of a pitch through the guarded writes: text right-aligned in 4 columns, then,
// for a pair, text again right-aligned in 43 (so it starts in column 44), then the line end.
// False as soon as a write is answered with a stop (ASKABORT); nothing more is written then.
bool PrintLine(std::string_view text, bool pair);

// One label pitch of label through the guarded writes: its four lines (alone on the left, or
// twice side by side for a pair) and two empty lines. Stops at the first write answered with a
// stop (ASKABORT) and gives false; true when the whole pitch went out.
bool PrintPitch(const labels::Label& label, bool pair);

// Shows the current label, asks for copies, prints them 1-up or 2-up and asks for more labels
// (DIFFERENT); "More of the SAME label" starts over with the same label.
void PrintLabels();

}  // namespace printing
