// Names and typed text as messages show them: never a control byte on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a text that needs no escapes is written: as it is (a file name), or in double quotes
// (a typed value, as in `--port "LPT3"`).
enum class Plain { Bare, InQuotes };

// What the text is in: the locale's charset (file names, arguments, the environment), or UTF-8
// (the cells of a list, the label set's characters).
enum class From { Locale, Utf8 };

// The text for a message in the locale's charset (LC_CTYPE). Printable text is kept as it is;
// text with a control character or a byte the charset cannot read is written whole in the
// shell's $'...' form, as ls quotes such names: \a \b \t \n \v \f \r, other controls as octal
// bytes (\033), bytes not valid in the charset as \xNN, and characters of UTF-8 text that the
// charset lacks as \uXXXX. An InQuotes text holding a double quote takes the $'...' form too,
// so that the quotes around a value are never ambiguous.
std::string Quoted(std::string_view text, Plain plain = Plain::Bare, From from = From::Locale);

}  // namespace platform
