// Turns the bytes a terminal sends for key presses into keys: a typed character becomes its PC
// byte, a control key its byte, a function, cursor, Alt or Ctrl key the two-part key of its
// PC scan code, and a mouse report (xterm's SGR form or its older one) a mouse key. Pure: the
// terminal backend feeds it what it reads.
#pragma once

#include <array>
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

// A control sequence (ESC [ ...) as read, before it is taken for a key.
struct CsiSequence {
    // A private marker (< = > ?), '[' for the Linux console's ESC [ [ and a letter; 0 for none.
    char marker = 0;
    std::array<int, 4> params{-1, -1, -1, -1};  // -1: not given; ':' sub-parameters are skipped
    char intermediate = 0;                      // the first intermediate byte, 0 for none
    char final = 0;
    // The button and place bytes of a mouse report in the old form (ESC [ M and three bytes).
    bool oldMouse = false;
    std::array<unsigned char, 3> mouse{};
};

struct CsiRead {
    enum class Status {
        Whole,       // the sequence, used bytes long
        Unfinished,  // the input ends inside it
        Broken,      // a byte that belongs to no sequence: the used bytes before it mean nothing
    };
    Status status = Status::Whole;
    std::size_t used = 0;
    CsiSequence seq;
};

// Reads the control sequence at the front of the input, which starts with ESC [.
CsiRead ReadCsi(std::string_view in);
// The key a control sequence stands for; none for one that means no key (a release of a mouse
// button, a terminal's answer, an unknown sequence).
std::optional<keys::Key> CsiKey(const CsiSequence& s);

// A mouse key with a place on a terminal whose cells show the screen from row top + 1 and
// column left + 1, as the key with its place on the screen; none when it lies off the screen.
// Keys without a place are kept as they are.
std::optional<keys::Key> OnScreen(keys::Key k, int top, int left);

// Decodes the first key of the input. `final` says that no more bytes are coming soon (the
// wait for the rest of a sequence is over): a lone ESC then is the Esc key, and an unfinished
// sequence is Esc followed by ordinary keys.
Decoded DecodeKey(std::string_view in, bool final, const DecodeOptions& opt = {});

// Decodes keys from the front of the input until it ends or is unfinished; appends them to
// out and returns the number of input bytes taken.
std::size_t DecodeKeys(std::string_view in, bool final, std::vector<keys::Key>& out,
                       const DecodeOptions& opt = {});

}  // namespace con::keydecode
