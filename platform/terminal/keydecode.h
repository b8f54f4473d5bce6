// Turns the bytes a terminal sends for key presses into keys: a typed character becomes its PC
// byte, a control key its byte, and a function, cursor, Alt or Ctrl key the two-part key of its
// PC scan code. Pure: the terminal backend feeds it what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keys.h"

namespace con::keydecode {

// An escape sequence learnt elsewhere (the terminal's terminfo entry) and the scan code it
// stands for; consulted when the built-in rules do not know a sequence.
struct Sequence {
    std::string bytes;
    uint8_t scan = 0;
};

// Typed text in a charset other than UTF-8 (the locale's, by its name from nl_langinfo),
// turned into code points by the C library's converter.
class Charset {
public:
    explicit Charset(const char* codeset);
    ~Charset();
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;

    // False when the C library cannot convert from this charset.
    bool Ok() const { return ok_; }

    struct Char {
        std::size_t used = 0;  // 0: the character is unfinished, wait for more
        char32_t cp = 0;
        bool valid = false;  // false: bytes that are no character, dropped
    };
    // The character at the front of the input; `final` as for DecodeKey.
    Char Next(std::string_view in, bool final);

private:
    void* cd_ = nullptr;  // the iconv conversion, when ok_
    bool ok_ = false;
};

struct DecodeOptions {
    bool utf8 = true;  // bytes above 127 are UTF-8; otherwise the charset's, or Latin-1
    Charset* charset = nullptr;
    const std::vector<Sequence>* extra = nullptr;
};

struct Decoded {
    // Input bytes taken. 0: the input is the start of a longer sequence, wait for more.
    std::size_t used = 0;
    // The key; none for a sequence that means no key.
    std::optional<keys::Key> key;
};

// Decodes the first key of the input. `final` says that no more bytes are coming soon (the
// wait for the rest of a sequence is over): a lone ESC then is the Esc key, and an unfinished
// sequence is Esc followed by ordinary keys.
Decoded DecodeKey(std::string_view in, bool final, const DecodeOptions& opt = {});

// Decodes keys from the front of the input until it ends or is unfinished; appends them to
// out and returns the number of input bytes taken.
std::size_t DecodeKeys(std::string_view in, bool final, std::vector<keys::Key>& out,
                       const DecodeOptions& opt = {});

}  // namespace con::keydecode
