#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using con::keys::DecodeKeys;
using con::keys::DecodeOptions;

// The input as C escapes, so that a failing case names its bytes.
std::string Show(std::string_view bytes) {
    std::string r;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            r += "\\e";
        } else if (c >= 0x20 && c < 0x7F) {
            r += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            r += buf;
        }
    }
    return r;
}

// PC key bytes as GETKEY codes: 0 and a scan code become 128 + scan code.
std::vector<int> Codes(const std::string& dos) {
    std::vector<int> r;
    for (std::size_t i = 0; i < dos.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(dos[i]);
        if (b == 0 && i + 1 < dos.size())
            r.push_back(128 + static_cast<unsigned char>(dos[++i]));
        else
            r.push_back(b);
    }
    return r;
}

// All keys of a complete input, as after the wait for more bytes is over.
std::vector<int> Decode(std::string_view in, const DecodeOptions& opt = {}) {
    std::string out;
    std::size_t used = DecodeKeys(in, true, out, opt);
    EXPECT_EQ(used, in.size()) << "input " << Show(in);
    return Codes(out);
}

struct Case {
    const char* source;  // terminal and key
    std::string bytes;
    std::vector<int> codes;
};

TEST(KeyDecode, SequencesOfRealTerminals) {
    const std::vector<Case> cases = {
        // xterm, normal cursor mode, and its modifier parameter
        {"xterm F1", "\x1bOP", {187}},
        {"xterm F4", "\x1bOS", {190}},
        {"xterm F5", "\x1b[15~", {191}},
        {"xterm F6", "\x1b[17~", {192}},
        {"xterm F10", "\x1b[21~", {196}},
        {"xterm Up", "\x1b[A", {200}},
        {"xterm Down", "\x1b[B", {208}},
        {"xterm Right", "\x1b[C", {205}},
        {"xterm Left", "\x1b[D", {203}},
        {"xterm Home", "\x1b[H", {199}},
        {"xterm End", "\x1b[F", {207}},
        {"xterm PgUp", "\x1b[5~", {201}},
        {"xterm PgDn", "\x1b[6~", {209}},
        {"xterm Ins", "\x1b[2~", {210}},
        {"xterm Del", "\x1b[3~", {211}},
        {"xterm Shift+Tab", "\x1b[Z", {143}},
        {"xterm Ctrl+Left", "\x1b[1;5D", {243}},
        {"xterm Ctrl+Right", "\x1b[1;5C", {244}},
        {"xterm Shift+Up", "\x1b[1;2A", {200}},
        {"xterm Ctrl+Home", "\x1b[1;5H", {247}},
        {"xterm Shift+F1", "\x1b[1;2P", {212}},
        {"xterm Ctrl+F2", "\x1b[1;5Q", {223}},
        {"xterm Alt+F10", "\x1b[21;3~", {241}},
        {"xterm Ctrl+Del", "\x1b[3;5~", {275}},
        {"xterm Alt+D", "\x1b" "d", {160}},
        {"xterm Alt+E", "\x1b" "e", {146}},
        {"xterm Alt+Shift+D", "\x1b" "D", {160}},
        {"xterm Alt+Q, Alt+M", "\x1bq\x1bm", {144, 178}},
        {"xterm Alt+Backspace", "\x1b\x7f", {142}},
        {"xterm modifyOtherKeys Ctrl+Tab", "\x1b[27;5;9~", {9}},
        {"kitty CSI u Alt+d", "\x1b[100;3u", {160}},
        {"kitty CSI u Shift+Tab", "\x1b[9;2u", {143}},
        {"kitty CSI u Ctrl+a", "\x1b[97;5u", {1}},
        // xterm and tmux in application cursor mode, and the keypad
        {"app Up", "\x1bOA", {200}},
        {"app Home", "\x1bOH", {199}},
        {"app End", "\x1bOF", {207}},
        {"keypad Enter", "\x1bOM", {13}},
        {"keypad 7", "\x1bOw", {'7'}},
        // tmux (TERM=screen or tmux)
        {"tmux Home", "\x1b[1~", {199}},
        {"tmux End", "\x1b[4~", {207}},
        {"tmux Ctrl+Left", "\x1b[1;5D", {243}},
        {"tmux Shift+Tab", "\x1b[Z", {143}},
        // the Linux console
        {"linux F1", "\x1b[[A", {187}},
        {"linux F5", "\x1b[[E", {191}},
        {"linux F6", "\x1b[17~", {192}},
        {"linux Home", "\x1b[1~", {199}},
        {"linux End", "\x1b[4~", {207}},
        // PuTTY
        {"putty F1", "\x1b[11~", {187}},
        {"putty F4", "\x1b[14~", {190}},
        {"putty F5", "\x1b[15~", {191}},
        // rxvt
        {"rxvt Home", "\x1b[7~", {199}},
        {"rxvt End", "\x1b[8~", {207}},
        {"rxvt Ctrl+Left", "\x1bOd", {243}},
        {"rxvt Ctrl+Right", "\x1bOc", {244}},
        {"rxvt Shift+Up", "\x1b[a", {200}},
        {"rxvt Shift+Del", "\x1b[3$", {211}},
        {"rxvt Ctrl+PgDn", "\x1b[6^", {246}},
        // plain bytes
        {"Backspace as DEL", "\x7f", {8}},
        {"Backspace as ^H", "\x08", {8}},
        {"Tab", "\t", {9}},
        {"Enter as CR", "\r", {13}},
        {"Enter as LF", "\n", {13}},
        {"Ctrl+C", "\x03", {3}},
        {"Ctrl+Space", std::string(1, '\0'), {131}},
        {"letters and a key in one read", "ab\x1b[A7", {'a', 'b', 200, '7'}},
        // typed UTF-8 becomes the PC's character set
        {"e acute", "\xc3\xa9", {130}},
        {"u umlaut", "\xc3\xbc", {129}},
        {"one half", "\xc2\xbd", {171}},
        {"medium shade", "\xe2\x96\x92", {177}},
        {"euro sign: no PC glyph", "x\xe2\x82\xac" "y", {'x', 'y'}},
        {"smiley would be Ctrl+A", "\xe2\x98\xba", {}},
        {"broken UTF-8", "\xc3" "a", {'a'}},
        // sequences that are no key: dropped whole, nothing typed
        {"unknown tilde key", "\x1b[99~z", {'z'}},
        {"device attributes answer", "\x1b[?1;2c", {}},
        {"SGR mouse report", "\x1b[<0;10;5M", {}},
        {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
        // Esc
        {"lone Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Esc then a digit", "\x1b" "5", {27, '5'}},
        {"Esc then an unfinished CSI", "\x1b[", {27, '['}},
        {"Esc O without more is Alt+O", "\x1bO", {152}},
        {"an unfinished sequence at the timeout", "\x1b[1;5", {27, '[', '1', ';', '5'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.codes) << c.source << ": input " << Show(c.bytes);
}

// Before the timeout an unfinished sequence is kept for more bytes; only whole keys before it
// are decoded.
TEST(KeyDecode, UnfinishedInputWaitsForMore) {
    const std::vector<Case> cases = {
        {"lone ESC", "\x1b", {}},
        {"CSI", "\x1b[", {}},
        {"CSI with parameters", "\x1b[1;5", {}},
        {"SS3", "\x1bO", {}},
        {"Linux console F-key", "\x1b[[", {}},
        {"first byte of UTF-8", "\xe2\x96", {}},
        {"a key, then ESC", "q\x1b", {'q'}},
        {"Esc, then ESC", "\x1b\x1b", {27}},
    };
    for (const Case& c : cases) {
        std::string out;
        std::size_t used = DecodeKeys(c.bytes, false, out);
        EXPECT_LT(used, c.bytes.size()) << c.source << ": input " << Show(c.bytes);
        EXPECT_EQ(Codes(out), c.codes) << c.source << ": input " << Show(c.bytes);
    }
}

TEST(KeyDecode, TerminfoTableIsASecondChance) {
    const std::vector<con::keys::Sequence> extra = {
        {"\x1b[25~", 84},     // unknown to the built-in rules
        {"\x1b!x", 60},       // a prefix that would otherwise be Esc and '!'
        {"\x1b[A", 59},       // known built in: the built-in meaning wins
    };
    DecodeOptions opt;
    opt.extra = &extra;
    EXPECT_EQ(Decode("\x1b[25~", opt), std::vector<int>{212});
    EXPECT_EQ(Decode("\x1b!x", opt), std::vector<int>{188});
    EXPECT_EQ(Decode("\x1b[A", opt), std::vector<int>{200});
    std::string out;
    EXPECT_EQ(DecodeKeys("\x1b!", false, out, opt), 0u) << "waits for the rest of \\e!x";
    EXPECT_EQ(Decode("\x1b!", opt), (std::vector<int>{27, '!'}));
}

TEST(KeyDecode, Latin1WithoutUtf8) {
    DecodeOptions opt;
    opt.utf8 = false;
    EXPECT_EQ(Decode("\xe9\xfc", opt), (std::vector<int>{130, 129}));
    EXPECT_EQ(Decode("\x85", opt), std::vector<int>{});  // a C1 control code
}

}  // namespace
