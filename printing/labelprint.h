// Printing copies of the current label.
#pragma once

#include <cstdint>
#include <string_view>

#include "labels/labelfile.h"
#include "printing/labelrun.h"

namespace printing {

// A copies answer read as a whole number: the number (0 when the answer is invalid) and the
// 1-based position of the character that made it invalid (0 when it is valid).
struct CopiesAnswer {
    int16_t number = 0;
    int16_t code = 0;
};

// Reads the copies dialog's typed answer: leading spaces, an optional "+" or "-", then decimal
// digits or "$" and hexadecimal digits, and nothing after. No digits, anything left over, or a
// value outside -32768..32767 make the answer invalid.
CopiesAnswer ParseCopiesAnswer(std::string_view typed);

// The answer to "Would you like to save/print more labels?": "No" or "Yes".
enum class AfterPrinting { Done, Another };

// Shows the label, asks for copies and prints them in one run of setup's port: on continuous
// stock in pairs on 2-up with an odd last copy alone; on the port's sheet or roll as one
// document (a sheet asks where to start). Then asks for more labels, saying under the question
// where a file got the printout or that nothing was sent. "More of the SAME label" starts over
// with the same label.
AfterPrinting PrintLabels(const PrintSetup& setup, const labels::CurrentLabel& current);

}  // namespace printing
