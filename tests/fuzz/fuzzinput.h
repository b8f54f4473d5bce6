// Shared by the fuzz targets: a reader that turns the fuzzer's bytes into arguments, and a run
// of one dialog on a fresh console with the rest of the bytes as its keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    // The next byte; 0 once the bytes are used up.
    uint8_t Byte() {
        if (rest_.empty()) return 0;
        auto b = static_cast<uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    bool Flag() { return (Byte() & 1) != 0; }
    // A whole number in lo..hi (inclusive; at most 256 values apart give every value).
    int Range(int lo, int hi) { return lo + static_cast<int>(Byte() % (hi - lo + 1)); }
    // A text of at most maxLen bytes: a length byte, then that many bytes.
    std::string Text(std::size_t maxLen) {
        std::size_t n = std::min<std::size_t>({Byte(), maxLen, rest_.size()});
        std::string s(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return s;
    }
    // A text as the user could type it: control characters (never typed) become letters.
    std::string Typed(std::size_t maxLen) {
        std::string s = Text(maxLen);
        for (char& c : s)
            if (static_cast<uint8_t>(c) < 32) c = static_cast<char>('a' + (c % 26));
        return s;
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// The bytes as keys, one key per wait of the program: a 0 byte and the byte after it form one
// two-part key (that scan code), 0xFF and the byte after it a mouse key, every other byte is a
// one-part key (a typed character or a control key).
inline void AddKeys(con::ScriptBackend& script, std::string_view bytes) {
    constexpr int kMouseKeys = 6;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b == 0 || b == 0xFF) && i + 1 < bytes.size()) {
            const auto next = static_cast<uint8_t>(bytes[++i]);
            script.Key(b == 0 ? keys::TwoPart(next)
                              : keys::Key(keys::kMouseBase + next % kMouseKeys));
        } else {
            script.Key(keys::OnePart(b));
        }
    }
}

// Runs the dialog on a fresh console fed by the script; false when the keys ran out first.
template <class Dialog>
bool RunOnKeys(con::ScriptBackend& script, Dialog&& dialog) {
    con::Reset();
    con::BackendScope scope(script);
    try {
        dialog();
        return true;
    } catch (const con::ScriptEnd&) {
        return false;
    }
}

// Stops the fuzzer with a message when an expectation fails (libFuzzer reports the input).
#define FUZZ_EXPECT(cond)                                                                       \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)
