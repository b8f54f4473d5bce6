#include "platform/terminal/keydecode.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using con::keydecode::DecodeKeys;
using con::keydecode::DecodeOptions;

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

// Keys as numbers for the tables: a one-part key (a typed character or a control key) is its
// byte, a two-part key P(its scan code), a mouse key M(its number, and its place if it has one).
constexpr int P(int scan) { return 1000 + scan; }
constexpr int M(keys::Key k, int x = 0, int y = 0) {
    return 100000 + (keys::ValueOf(k) - keys::kMouseBase) * 10000 + x * 100 + y;
}

int Code(keys::Key k) {
    if (keys::IsTwoPart(k)) return P(keys::ScanOf(k));
    if (!keys::IsMouse(k)) return keys::ValueOf(k);
    const keys::Place at = keys::PlaceOf(k).value_or(keys::Place{});
    return M(keys::Unplaced(k), at.x, at.y);
}

std::vector<int> Codes(const std::vector<keys::Key>& ks) {
    std::vector<int> r;
    for (keys::Key k : ks) r.push_back(Code(k));
    return r;
}

// All keys of a complete input, as after the wait for more bytes is over.
std::vector<int> Decode(std::string_view in, const DecodeOptions& opt = {}) {
    std::vector<keys::Key> out;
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
        {"xterm F1", "\x1bOP", {P(59)}},
        {"xterm F4", "\x1bOS", {P(62)}},
        {"xterm F5", "\x1b[15~", {P(63)}},
        {"xterm F6", "\x1b[17~", {P(64)}},
        {"xterm F10", "\x1b[21~", {P(68)}},
        {"xterm Up", "\x1b[A", {P(72)}},
        {"xterm Down", "\x1b[B", {P(80)}},
        {"xterm Right", "\x1b[C", {P(77)}},
        {"xterm Left", "\x1b[D", {P(75)}},
        {"xterm Home", "\x1b[H", {P(71)}},
        {"xterm End", "\x1b[F", {P(79)}},
        {"xterm PgUp", "\x1b[5~", {P(73)}},
        {"xterm PgDn", "\x1b[6~", {P(81)}},
        {"xterm Ins", "\x1b[2~", {P(82)}},
        {"xterm Del", "\x1b[3~", {P(83)}},
        {"xterm Shift+Tab", "\x1b[Z", {P(15)}},
        {"xterm Ctrl+Left", "\x1b[1;5D", {P(115)}},
        {"xterm Ctrl+Right", "\x1b[1;5C", {P(116)}},
        {"xterm Shift+Up", "\x1b[1;2A", {P(72)}},
        {"xterm Ctrl+Home", "\x1b[1;5H", {P(119)}},
        {"xterm Shift+F1", "\x1b[1;2P", {P(84)}},
        {"xterm Ctrl+F2", "\x1b[1;5Q", {P(95)}},
        {"xterm Alt+F10", "\x1b[21;3~", {P(113)}},
        {"xterm Ctrl+Del", "\x1b[3;5~", {P(147)}},
        {"xterm Alt+D",
         "\x1b"
         "d",
         {P(32)}},
        {"xterm Alt+E",
         "\x1b"
         "e",
         {P(18)}},
        {"xterm Alt+Shift+D",
         "\x1b"
         "D",
         {P(32)}},
        {"xterm Alt+Q, Alt+M", "\x1bq\x1bm", {P(16), P(50)}},
        {"xterm Alt+Backspace", "\x1b\x7f", {P(14)}},
        {"xterm modifyOtherKeys Ctrl+Tab", "\x1b[27;5;9~", {9}},
        {"kitty CSI u Alt+d", "\x1b[100;3u", {P(32)}},
        {"kitty CSI u Shift+Tab", "\x1b[9;2u", {P(15)}},
        {"kitty CSI u Ctrl+a", "\x1b[97;5u", {1}},
        // xterm and tmux in application cursor mode, and the keypad
        {"app Up", "\x1bOA", {P(72)}},
        {"app Home", "\x1bOH", {P(71)}},
        {"app End", "\x1bOF", {P(79)}},
        {"keypad Enter", "\x1bOM", {13}},
        {"keypad 7", "\x1bOw", {'7'}},
        // tmux (TERM=screen or tmux)
        {"tmux Home", "\x1b[1~", {P(71)}},
        {"tmux End", "\x1b[4~", {P(79)}},
        {"tmux Ctrl+Left", "\x1b[1;5D", {P(115)}},
        {"tmux Shift+Tab", "\x1b[Z", {P(15)}},
        // the Linux console
        {"linux F1", "\x1b[[A", {P(59)}},
        {"linux F5", "\x1b[[E", {P(63)}},
        {"linux F6", "\x1b[17~", {P(64)}},
        {"linux Home", "\x1b[1~", {P(71)}},
        {"linux End", "\x1b[4~", {P(79)}},
        // PuTTY
        {"putty F1", "\x1b[11~", {P(59)}},
        {"putty F4", "\x1b[14~", {P(62)}},
        {"putty F5", "\x1b[15~", {P(63)}},
        // rxvt
        {"rxvt Home", "\x1b[7~", {P(71)}},
        {"rxvt End", "\x1b[8~", {P(79)}},
        {"rxvt Ctrl+Left", "\x1bOd", {P(115)}},
        {"rxvt Ctrl+Right", "\x1bOc", {P(116)}},
        {"rxvt Shift+Up", "\x1b[a", {P(72)}},
        {"rxvt Shift+Del", "\x1b[3$", {P(83)}},
        {"rxvt Ctrl+PgDn", "\x1b[6^", {P(118)}},
        // plain bytes
        {"Backspace as DEL", "\x7f", {8}},
        {"Backspace as ^H", "\x08", {8}},
        {"Tab", "\t", {9}},
        {"Enter as CR", "\r", {13}},
        {"Ctrl+J, a line feed, is no Enter", "\n", {10}},
        {"Ctrl+C", "\x03", {3}},
        {"Ctrl+Space", std::string(1, '\0'), {P(3)}},
        {"letters and a key in one read", "ab\x1b[A7", {'a', 'b', P(72), '7'}},
        // typed UTF-8 becomes the PC's character set
        {"e acute", "\xc3\xa9", {130}},
        {"u umlaut", "\xc3\xbc", {129}},
        {"one half", "\xc2\xbd", {171}},
        {"medium shade", "\xe2\x96\x92", {177}},
        {"euro sign: no PC glyph",
         "x\xe2\x82\xac"
         "y",
         {'x', 'y'}},
        {"smiley would be Ctrl+A", "\xe2\x98\xba", {}},
        {"broken UTF-8",
         "\xc3"
         "a",
         {'a'}},
        // sequences that are no key: dropped whole, nothing typed
        {"unknown tilde key", "\x1b[99~z", {'z'}},
        {"device attributes answer", "\x1b[?1;2c", {}},
        {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
        // Esc
        {"lone Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Esc then a control key", "\x1b\x01", {27, 1}},
        {"Esc then a typed PC letter", "\x1b\xc3\xa9", {27, 130}},
        {"Esc [ alone at the timeout is Alt+[", "\x1b[", {P(26)}},
        {"Esc O without more is Alt+O", "\x1bO", {P(24)}},
        {"an unfinished sequence at the timeout", "\x1b[1;5", {27, '[', '1', ';', '5'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.codes) << c.source << ": input " << Show(c.bytes);
}

// Alt with a key that types a character arrives as Esc and that character (xterm, tmux, the
// Linux console), or as CSI u and modifyOtherKeys codes; each is the PC's two-part key.
TEST(KeyDecode, AltWithDigitsPunctuationAndEnter) {
    const std::vector<Case> cases = {
        {"Alt+1",
         "\x1b"
         "1",
         {P(120)}},
        {"Alt+9",
         "\x1b"
         "9",
         {P(128)}},
        {"Alt+0",
         "\x1b"
         "0",
         {P(129)}},
        {"Alt+-", "\x1b-", {P(130)}},
        {"Alt+=", "\x1b=", {P(131)}},
        {"Alt+Shift+1 sends !", "\x1b!", {P(120)}},
        {"Alt+Shift+= sends +", "\x1b+", {P(131)}},
        {"Alt+;", "\x1b;", {P(39)}},
        {"Alt+Shift+; sends :", "\x1b:", {P(39)}},
        {"Alt+' and Alt+`", "\x1b'\x1b`", {P(40), P(41)}},
        {"Alt+] and Alt+backslash", "\x1b]\x1b\\", {P(27), P(43)}},
        {"Alt+, Alt+. Alt+/", "\x1b,\x1b.\x1b/", {P(51), P(52), P(53)}},
        {"Alt+Shift+/ sends ?", "\x1b?", {P(53)}},
        {"Alt+Enter", "\x1b\r", {P(28)}},
        {"Alt+Tab", "\x1b\t", {P(165)}},
        {"Alt+Space is a space, as on the PC", "\x1b ", {' '}},
        {"Alt+1 then a typed 1",
         "\x1b"
         "11",
         {P(120), '1'}},
        {"kitty CSI u Alt+1", "\x1b[49;3u", {P(120)}},
        {"kitty CSI u Alt+Enter", "\x1b[13;3u", {P(28)}},
        {"kitty CSI u Alt+Tab", "\x1b[9;3u", {P(165)}},
        {"xterm modifyOtherKeys Alt+;", "\x1b[27;3;59~", {P(39)}},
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
        {"SGR mouse report", "\x1b[<0;10", {}},
        {"old mouse report", "\x1b[M #", {}},
    };
    for (const Case& c : cases) {
        std::vector<keys::Key> out;
        std::size_t used = DecodeKeys(c.bytes, false, out);
        EXPECT_LT(used, c.bytes.size()) << c.source << ": input " << Show(c.bytes);
        EXPECT_EQ(Codes(out), c.codes) << c.source << ": input " << Show(c.bytes);
    }
}

// The mouse as xterm and tmux report it, in the SGR form and the older one: a press of the left
// or right button is a key at its place, the wheel moves the mouse, and releases, moves and the
// middle button give nothing.
TEST(KeyDecode, MouseReports) {
    using keys::kMouseLeftButton, keys::kMouseRightButton;
    const std::vector<Case> cases = {
        {"SGR left press, release", "\x1b[<0;10;5M\x1b[<0;10;5m", {M(kMouseLeftButton, 10, 5)}},
        {"SGR right press with Ctrl", "\x1b[<18;80;25M", {M(kMouseRightButton, 80, 25)}},
        {"SGR middle press", "\x1b[<1;3;3M", {}},
        {"SGR drag", "\x1b[<32;4;4M", {}},
        {"SGR wheel up, down, left, right",
         "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<66;1;1M\x1b[<67;1;1M",
         {M(keys::kMouseUp), M(keys::kMouseDown), M(keys::kMouseLeft), M(keys::kMouseRight)}},
        {"SGR column 0 is no place", "\x1b[<0;0;5M", {}},
        {"old form left press, release", "\x1b[M *%\x1b[M#*%", {M(kMouseLeftButton, 10, 5)}},
        {"old form wheel down", "\x1b[Ma!!", {M(keys::kMouseDown)}},
        {"a click between typed keys", "a\x1b[<2;1;2Mb", {'a', M(kMouseRightButton, 1, 2), 'b'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.codes) << c.source << ": input " << Show(c.bytes);
}

// The first step: a control sequence's parts, before any meaning.
TEST(KeyDecode, ReadCsiTakesTheSequenceApart) {
    using con::keydecode::CsiRead;
    using Status = CsiRead::Status;
    struct ReadCase {
        const char* source;
        std::string bytes;
        Status status;
        std::size_t used;
        char marker;
        std::array<int, 4> params;
        char intermediate, final;
    };
    const std::string runaway = "\x1b[" + std::string(70, '1') + "~";
    const std::vector<ReadCase> cases = {
        {"no parameters", "\x1b[A", Status::Whole, 3, 0, {-1, -1, -1, -1}, 0, 'A'},
        {"two parameters", "\x1b[1;5Dx", Status::Whole, 6, 0, {1, 5, -1, -1}, 0, 'D'},
        {"an empty first parameter", "\x1b[;5H", Status::Whole, 5, 0, {-1, 5, -1, -1}, 0, 'H'},
        {"sub-parameters skipped", "\x1b[97:65;5u", Status::Whole, 10, 0, {97, 5, -1, -1}, 0, 'u'},
        {"a fifth parameter is dropped",
         "\x1b[1;2;3;4;5~",
         Status::Whole,
         12,
         0,
         {1, 2, 3, 4},
         0,
         '~'},
        {"a private marker", "\x1b[<0;10;5M", Status::Whole, 10, '<', {0, 10, 5, -1}, 0, 'M'},
        {"an intermediate byte", "\x1b[0 q", Status::Whole, 5, 0, {0, -1, -1, -1}, ' ', 'q'},
        {"rxvt's final $", "\x1b[3$", Status::Whole, 4, 0, {3, -1, -1, -1}, 0, '$'},
        {"the Linux console", "\x1b[[B", Status::Whole, 4, '[', {-1, -1, -1, -1}, 0, 'B'},
        {"the old mouse report", "\x1b[M !!", Status::Whole, 6, 0, {-1, -1, -1, -1}, 0, 'M'},
        {"unfinished", "\x1b[1;5", Status::Unfinished, 0, 0, {1, 5, -1, -1}, 0, 0},
        {"unfinished mouse report", "\x1b[M !", Status::Unfinished, 0, 0, {-1, -1, -1, -1}, 0, 'M'},
        {"broken by a control byte", "\x1b[1\r", Status::Broken, 3, 0, {1, -1, -1, -1}, 0, 0},
        {"a runaway", runaway, Status::Broken, 65, 0, {99999, -1, -1, -1}, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.source);
        const CsiRead r = con::keydecode::ReadCsi(c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.used, c.used);
        if (r.status != Status::Whole) continue;
        EXPECT_EQ(r.seq.marker, c.marker);
        EXPECT_EQ(r.seq.params, c.params);
        EXPECT_EQ(r.seq.intermediate, c.intermediate);
        EXPECT_EQ(r.seq.final, c.final);
    }
    const CsiRead old = con::keydecode::ReadCsi("\x1b[M!*%");
    EXPECT_TRUE(old.seq.oldMouse);
    EXPECT_EQ(old.seq.mouse, (std::array<unsigned char, 3>{'!', '*', '%'}));
}

// The second step: a sequence's parts as the key they stand for.
TEST(KeyDecode, CsiKeyMapsTheParts) {
    auto seq = [](char final, int p0 = -1, int p1 = -1, int p2 = -1, char marker = 0,
                  char intermediate = 0) {
        con::keydecode::CsiSequence s;
        s.marker = marker;
        s.params = {p0, p1, p2, -1};
        s.intermediate = intermediate;
        s.final = final;
        return s;
    };
    const struct {
        const char* source;
        con::keydecode::CsiSequence seq;
        std::vector<int> codes;  // none or one
    } cases[] = {
        {"Up", seq('A'), {P(72)}},
        {"Ctrl+Up", seq('A', 1, 5), {P(141)}},
        {"Alt+Meta counts as Alt", seq('D', 1, 11), {P(155)}},
        {"tilde 1 and 7 are Home", seq('~', 7), {P(71)}},
        {"tilde without a number is Home", seq('~'), {P(71)}},
        {"tilde 24 is F12", seq('~', 24), {P(134)}},
        {"tilde 16 is none", seq('~', 16), {}},
        {"Shift+F5", seq('~', 15, 2), {P(88)}},
        {"rxvt Ctrl+Shift+Del", seq('@', 3), {P(147)}},
        {"modifyOtherKeys Alt+Enter", seq('~', 27, 3, 13), {P(28)}},
        {"CSI u Ctrl+Space", seq('u', 32, 5), {P(3)}},
        {"a private marker is an answer", seq('c', 1, 2, -1, '?'), {}},
        {"an intermediate byte is no key", seq('q', 0, -1, -1, 0, ' '), {}},
        {"Linux console F3", seq('C', -1, -1, -1, '['), {P(61)}},
        {"Linux console, another letter", seq('F', -1, -1, -1, '['), {}},
        {"SGR left press", seq('M', 0, 7, 9, '<'), {M(keys::kMouseLeftButton, 7, 9)}},
        {"SGR release", seq('m', 0, 7, 9, '<'), {}},
        {"SGR wheel up", seq('M', 64, 7, 9, '<'), {M(keys::kMouseUp)}},
    };
    for (const auto& c : cases) {
        const std::optional<keys::Key> k = con::keydecode::CsiKey(c.seq);
        EXPECT_EQ(k ? std::vector<int>{Code(*k)} : std::vector<int>{}, c.codes) << c.source;
    }
}

// A press is placed on the screen, which a larger terminal shows in its middle; a press beside
// it is dropped, and every other key is kept as it is.
TEST(KeyDecode, PressesArePlacedOnTheScreen) {
    const keys::Key left = keys::kMouseLeftButton;
    const struct {
        keys::Key key;
        int top, left;
        std::vector<int> codes;
    } cases[] = {
        {keys::MouseAt(left, 10, 5), 0, 0, {M(left, 10, 5)}},
        {keys::MouseAt(left, 11, 8), 3, 10, {M(left, 1, 5)}},
        {keys::MouseAt(left, 90, 28), 3, 10, {M(left, 80, 25)}},
        {keys::MouseAt(left, 10, 8), 3, 10, {}},
        {keys::MouseAt(left, 91, 8), 3, 10, {}},
        {keys::MouseAt(left, 20, 29), 3, 10, {}},
        {keys::kMouseDown, 3, 10, {M(keys::kMouseDown)}},
        {keys::kEnter, 3, 10, {13}},
    };
    for (const auto& c : cases) {
        const std::optional<keys::Key> k = con::keydecode::OnScreen(c.key, c.top, c.left);
        EXPECT_EQ(k ? std::vector<int>{Code(*k)} : std::vector<int>{}, c.codes)
            << Code(c.key) << " with " << c.top << " rows and " << c.left << " columns before";
    }
}

TEST(KeyDecode, TerminfoTableIsASecondChance) {
    const std::vector<con::keydecode::Sequence> extra = {
        {"\x1b[25~", 84},  // unknown to the built-in rules
        {"\x1b!x", 60},    // a prefix that would otherwise be Esc and '!'
        {"\x1b[A", 59},    // known built in: the built-in meaning wins
    };
    DecodeOptions opt;
    opt.extra = &extra;
    EXPECT_EQ(Decode("\x1b[25~", opt), std::vector<int>{P(84)});
    EXPECT_EQ(Decode("\x1b!x", opt), std::vector<int>{P(60)});
    EXPECT_EQ(Decode("\x1b[A", opt), std::vector<int>{P(72)});
    std::vector<keys::Key> out;
    EXPECT_EQ(DecodeKeys("\x1b!", false, out, opt), 0u) << "waits for the rest of \\e!x";
    EXPECT_EQ(Decode("\x1b!", opt), std::vector<int>{P(120)}) << "at the timeout, Alt+!";
    EXPECT_EQ(Decode("\x1b!y", opt), (std::vector<int>{P(120), 'y'}));
}

// Typed letters, symbols and line characters in the charsets a locale may have: each becomes
// its PC byte, and a character the PC lacks is dropped like a refused key.
TEST(KeyDecode, TypedCharactersOfEachCharset) {
    struct CharsetCase {
        const char* codeset;  // nullptr: without UTF-8 or a converter, Latin-1
        std::string bytes;
        std::vector<int> codes;
    };
    const std::vector<CharsetCase> cases = {
        {"UTF-8",
         "Jos\xc3\xa9 M\xc3\xbcller",
         {'J', 'o', 's', 0x82, ' ', 'M', 0x81, 'l', 'l', 'e', 'r'}},
        {"UTF-8",
         "\xc3\x9f\xc2\xa3\xc3\xb1\xe2\x94\x80\xe2\x96\x88",
         {0xE1, 0x9C, 0xA4, 0xC4, 0xDB}},
        {nullptr, "\xe9\xfc\xdf\xa3\xf1\xbc", {0x82, 0x81, 0xE1, 0x9C, 0xA4, 0xAC}},
        {nullptr,
         "a\x85"
         "b",
         {'a', 'b'}},  // a C1 control code
        // 0xBC is the OE ligature here, not one quarter: no PC glyph; 0xA4 the euro sign.
        {"ISO-8859-15", "\xe9\xfc\xdf\xa3\xf1\xbc\xa4!", {0x82, 0x81, 0xE1, 0x9C, 0xA4, '!'}},
        {"KOI8-R", "\x80\x8d\xc1", {0xC4, 0xDB}},  // box and block; Cyrillic a has no byte
        {"CP850", "\x82\x81\xe1\x9c", {0x82, 0x81, 0xE1, 0x9C}},
        // two- and four-byte characters whose later bytes look like ASCII
        {"GB18030", "\xa8\xa6\x81\x30\x89\x38\xa9\xa4x\xa2\xe3y", {0x82, 0xE1, 0xC4, 'x', 'y'}},
        {"GB18030", "\xa8\xb9\x81\x30\x84\x35", {0x81, 0x9C}},
    };
    for (const CharsetCase& c : cases) {
        DecodeOptions opt;
        opt.utf8 = c.codeset && std::string_view(c.codeset) == "UTF-8";
        std::unique_ptr<con::keydecode::Charset> cs;
        if (c.codeset && !opt.utf8) {
            cs = std::make_unique<con::keydecode::Charset>(c.codeset);
            ASSERT_TRUE(cs->Ok()) << "no converter from " << c.codeset;
            opt.charset = cs.get();
        }
        EXPECT_EQ(Decode(c.bytes, opt), c.codes)
            << (c.codeset ? c.codeset : "Latin-1") << ": input " << Show(c.bytes);
    }
}

// A character of a multibyte charset split between two reads waits for its rest; at the
// timeout its start is dropped, and bytes that are no character are dropped one by one.
TEST(KeyDecode, UnfinishedCharsetCharacter) {
    con::keydecode::Charset cs("GB18030");
    ASSERT_TRUE(cs.Ok());
    DecodeOptions opt;
    opt.utf8 = false;
    opt.charset = &cs;
    std::vector<keys::Key> out;
    EXPECT_EQ(DecodeKeys("a\x81\x30", false, out, opt), 1u);
    EXPECT_EQ(Codes(out), std::vector<int>{'a'});
    EXPECT_EQ(Decode("\x81\x30", opt), std::vector<int>{});
    EXPECT_EQ(Decode("\xff"
                     "b",
                     opt),
              std::vector<int>{'b'});
}

}  // namespace
