// A label line of Unicode text (UTF-8) as the CP437 bytes that continuous stock prints: each
// character its own byte, or its nearest text (strict: a fault); a line over 40 bytes cut
// (cut) or a fault. The check of a list before it prints and the run that prints it convert
// with the one table, so that what was checked is what prints.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lists {

struct Cp437Rules {
    bool strict = false;  // a character CP437 lacks is a fault, not its nearest text
    bool cut = false;     // a line over 40 characters is cut at 40, not a fault
};

// What became of a line.
struct Cp437Line {
    enum class Fault { None, NotUtf8, NotInSet, TooLong };
    Fault fault = Fault::None;
    std::string_view character;  // NotUtf8: the byte; NotInSet: the character's UTF-8
    char32_t codePoint = 0;      // NotInSet: the character
    std::size_t length = 0;      // TooLong: the line's bytes
    std::size_t replaced = 0;    // characters written as their nearest text
    bool cut = false;
};

// The length of the printable ASCII that text starts with, the same bytes in UTF-8 and CP437:
// a run of it is copied at once.
std::size_t PrintableAscii(std::string_view text);

class Cp437Lines {
public:
    explicit Cp437Lines(Cp437Rules rules) : rules_(rules) {}
    // The line's bytes into out (cleared first). exact: the control bytes CP437 draws a glyph
    // for are kept (the export's own columns, for an exact round trip); otherwise a control
    // character never reaches the printer.
    Cp437Line Convert(std::string_view utf8, bool exact, std::string& out) const;

private:
    Cp437Rules rules_;
};

}  // namespace lists
