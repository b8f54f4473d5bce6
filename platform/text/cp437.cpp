#include "platform/text/cp437.h"

#include <algorithm>
#include <array>

namespace platform::cp437 {
namespace {

// 0x20 to 0x7E are ASCII and filled in below; 0x00 and 0xFF are blanks.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Indexed by the byte minus 0x80: 0xC4 is entry 0x44, the horizontal line U+2500. The order is the
// character set itself, so entries must not be moved.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// 0x7F has to be tested before the ASCII range, which would otherwise return it as the control
// character DEL.
constexpr char32_t TableCodePoint(int b) {
    if (b < 0x20) return kLow[b];
    if (b == 0x7F) return 0x2302;
    if (b < 0x80) return static_cast<char32_t>(b);
    return kHigh[b - 0x80];
}

using Utf8Table = std::array<std::array<char, 4>, 256>;

constexpr Utf8Table MakeUtf8() {
    Utf8Table t{};
    for (int b = 0; b < 256; ++b) {
        char32_t c = TableCodePoint(b);
        auto& s = t[b];
        if (c < 0x80) {
            s[0] = static_cast<char>(c);
        } else if (c < 0x800) {
            s[0] = static_cast<char>(0xC0 | (c >> 6));
            s[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s[0] = static_cast<char>(0xE0 | (c >> 12));
            s[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return t;
}

constexpr Utf8Table kUtf8 = MakeUtf8();

// Stand-ins without Unicode: A() is a VT100 line-drawing letter, P() a plain ASCII character.
struct Plain {
    char ch;
    // True when ch is to be looked up in the line-drawing set, false when it is shown as it
    // stands.
    bool acs;
};
constexpr Plain A(char c) { return {c, true}; }
constexpr Plain P(char c) { return {c, false}; }

constexpr Plain kPlainLow[32] = {
    P(' '), P('o'), P('o'), P('*'), A('`'), P('*'), P('*'), A('~'),  // 00-07
    P('#'), P('o'), P('#'), P('*'), P('*'), P('*'), P('*'), P('*'),  // 08-0F
    A('+'), A(','), P('|'), P('!'), P('P'), P('S'), P('-'), P('|'),  // 10-17
    A('-'), A('.'), A('+'), A(','), P('L'), P('-'), P('^'), P('v'),  // 18-1F
};

constexpr Plain kPlainHigh[128] = {
    P('C'), P('u'), P('e'), P('a'), P('a'), P('a'), P('a'), P('c'),  // 80
    P('e'), P('e'), P('e'), P('i'), P('i'), P('i'), P('A'), P('A'),  // 88
    P('E'), P('a'), P('A'), P('o'), P('o'), P('o'), P('u'), P('u'),  // 90
    P('y'), P('O'), P('U'), P('c'), A('}'), P('Y'), P('P'), P('f'),  // 98
    P('a'), P('i'), P('o'), P('u'), P('n'), P('N'), P('a'), P('o'),  // A0
    P('?'), P('-'), P('-'), P('%'), P('%'), P('!'), P('<'), P('>'),  // A8
    P(':'), A('a'), P('#'), A('x'), A('u'), A('u'), A('u'), A('k'),  // B0
    A('k'), A('u'), A('x'), A('k'), A('j'), A('j'), A('j'), A('k'),  // B8
    A('m'), A('v'), A('w'), A('t'), A('q'), A('n'), A('t'), A('t'),  // C0
    A('m'), A('l'), A('v'), A('w'), A('t'), A('q'), A('n'), A('v'),  // C8
    A('v'), A('w'), A('w'), A('m'), A('m'), A('l'), A('l'), A('n'),  // D0
    A('n'), A('j'), A('l'), A('0'), A('s'), P('|'), P('|'), A('o'),  // D8
    P('a'), P('B'), P('G'), A('{'), P('S'), P('s'), P('u'), P('t'),  // E0
    P('O'), P('O'), P('O'), P('d'), P('8'), P('o'), P('e'), P('n'),  // E8
    P('='), A('g'), A('z'), A('y'), P('('), P(')'), P('/'), P('~'),  // F0
    A('f'), P('.'), P('.'), P('v'), P('n'), P('2'), A('~'), P(' '),  // F8
};

}  // namespace

char32_t CodePoint(uint8_t b) { return TableCodePoint(b); }

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const char* Utf8(uint8_t b) { return kUtf8[b].data(); }

// Callers have to look at lineDrawing before using ch: 0xC4 gives 'q' with the flag set, which
// shown as plain text would be the letter q.
Fallback Ascii(uint8_t b) {
    if (b < 0x20) return {kPlainLow[b].ch, kPlainLow[b].acs};
    if (b == 0x7F) return {'^', false};
    if (b < 0x80) return {static_cast<char>(b), false};
    return {kPlainHigh[b - 0x80].ch, kPlainHigh[b - 0x80].acs};
}

// Meant only for letters that Ascii returned with lineDrawing set. The function sees just the
// character, so a plain 'o' passed in would come back as '-'. Byte 0xC4 goes from 'q' to '-', and
// a corner such as 'l' reaches the default and becomes '+'.
char PlainLineDrawing(char letter) {
    switch (letter) {
        case 'q':
        case 'o':
            return '-';
        case 's':
            return '_';
        case 'x':
            return '|';
        case 'a':
            return ':';
        case '0':
        case 'g':
        case 'h':
            return '#';
        case '~':
            return 'o';
        case 'f':
            return '\'';
        case 'y':
        case ',':
            return '<';
        case 'z':
        case '+':
            return '>';
        case '-':
            return '^';
        case '.':
            return 'v';
        case '{':
            return '*';
        case '}':
            return 'f';
        default:
            return '+';  // corners, tees, crossing, diamond
    }
}

namespace {

// A code point and the byte whose glyph it is.
struct Glyph {
    char32_t cp;
    uint8_t byte;
};

// Characters that look the same as a PC glyph but have their own code point.
constexpr Glyph kLookAlikes[] = {
    {0x03B2, 0xE1},  // beta, drawn as the sharp s
    {0x03BC, 0xE6},  // mu
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary sum
    {0x2208, 0xEE},  // element of
};

// Every glyph but ASCII's, in the order a code point drawn twice is looked up: the look-alikes,
// the upper half, the house, the control bytes' glyphs.
constexpr std::array<Glyph, 5 + 128 + 1 + 31> GlyphsInOrder() {
    std::array<Glyph, 5 + 128 + 1 + 31> glyphs{};
    std::size_t n = 0;
    for (const Glyph& g : kLookAlikes) glyphs[n++] = g;
    for (int b = 0x80; b < 0x100; ++b) glyphs[n++] = {kHigh[b - 0x80], static_cast<uint8_t>(b)};
    glyphs[n++] = {0x2302, 0x7F};
    for (int b = 1; b < 0x20; ++b) glyphs[n++] = {kLow[b], static_cast<uint8_t>(b)};
    return glyphs;
}

// The glyphs sorted by code point, the first of each code point in lookup order kept: a binary
// search finds a character's byte.
constexpr auto kByCodePoint = [] {
    auto glyphs = GlyphsInOrder();
    // An insertion sort, which keeps equal code points in order.
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        for (std::size_t j = i; j > 0 && glyphs[j - 1].cp > glyphs[j].cp; --j)
            std::swap(glyphs[j - 1], glyphs[j]);
    return glyphs;
}();

// The byte of each code point below 0x100 (-1: none), where most of a list's letters are.
constexpr auto kLatin = [] {
    std::array<int16_t, 0x100> bytes{};
    bytes.fill(-1);
    for (auto g = kByCodePoint.rbegin(); g != kByCodePoint.rend(); ++g)
        if (g->cp < 0x100) bytes[g->cp] = g->byte;
    for (int cp = 0x20; cp < 0x7F; ++cp) bytes[cp] = static_cast<int16_t>(cp);
    return bytes;
}();

}  // namespace

int FromCodePoint(char32_t cp) {
    if (cp < 0x100) return kLatin[cp];
    auto found = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), cp,
                                  [](const Glyph& g, char32_t c) { return g.cp < c; });
    return found != kByCodePoint.end() && found->cp == cp ? found->byte : -1;
}

}  // namespace platform::cp437
