#include "platform/text/cp437fallback.h"

#include <array>

#include "platform/text/cp437.h"

namespace platform::cp437 {
namespace {

// The nearest letter of U+00C0 to U+024F and U+1E00 to U+1EFF, "?" where there is none: the
// Unicode decomposition with marks dropped one at a time until CP437 has the letter, or for
// letters that do not decompose (stroke, hook), the letter the Unicode name is built on.
constexpr char32_t kLatinFirst = 0x00C0;
constexpr std::u32string_view kLatin =
    U"AAAAÄÅÆÇEÉEEIIIIDÑOOOOÖ?OUUUÜY?ß"  // U+00C0
    U"àáâaäåæçèéêëìíîïdñòóôoö÷oùúûüy?ÿ"  // U+00E0
    U"AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"  // U+0100
    U"GgGgHhHhIiIiIiIiIi??JjKk?LlLlLlL"  // U+0120
    U"lLlNnNnNn?NnOoOoOo??RrRrRrSsSsSs"  // U+0140
    U"SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"  // U+0160
    U"bBBb???Cc?DDd????FƒG???IKkl??NnO"  // U+0180
    U"Oo??Pp?????tTtTUu?VYyZz?????????"  // U+01A0
    U"?????D??L??N?AaIiOoUuÜüÜüÜüÜü?Ää"  // U+01C0
    U"AaÆæGgGgKkOoOo??j?D?Gg??NnÅåÆæOo"  // U+01E0
    U"AaAaEeEeIiIiOoOoRrRrUuUuSsTt??Hh"  // U+0200
    U"Nd??ZzAaEeÖöOoOoOoYylntj??ACcLTs"  // U+0220
    U"z??B??EeJj?qRrYy"                  // U+0240
    ;
constexpr char32_t kAdditionalFirst = 0x1E00;
constexpr std::u32string_view kAdditional =
    U"AaBbBbBbÇçDdDdDdDdDdEeEeEeEeEeFf"  // U+1E00
    U"GgHhHhHhHhHhIiIïKkKkKkLlLlLlLlMm"  // U+1E20
    U"MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"  // U+1E40
    U"SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"  // U+1E60
    U"WwWwWwWwWwXxXxYyZzZzZzhtwyas????"  // U+1E80
    U"AaAaAâAâAâAâAaAaAaAaAaAaEeEeEeEê"  // U+1EA0
    U"EêEêEêEeIiIiOoOoOôOôOôOôOoOoOoOo"  // U+1EC0
    U"OoOoUuUuUuUuUuUuUuYyYyYyYy????Yy"  // U+1EE0
    ;
static_assert(kLatin.size() == 0x0250 - kLatinFirst);
static_assert(kAdditional.size() == 0x1F00 - kAdditionalFirst);

// Signs and letters spelt with more than one character.
std::string_view Spelt(char32_t cp) {
    switch (cp) {
        case 0x20AC:
            return "EUR";
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
            return "\"";
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
            return "'";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            return "-";
        case 0x2026:
            return "...";
        case 0x2002:
        case 0x2003:
        case 0x2004:
        case 0x2005:
        case 0x2006:
        case 0x2007:
        case 0x2008:
        case 0x2009:
        case 0x200A:
        case 0x202F:
            return " ";
        case 0x0152:
            return "OE";
        case 0x0153:
            return "oe";
        case 0x0132:
            return "IJ";
        case 0x0133:
            return "ij";
        case 0x01C4:
        case 0x01F1:
            return "DZ";
        case 0x01C5:
        case 0x01F2:
            return "Dz";
        case 0x01C6:
        case 0x01F3:
            return "dz";
        case 0x01C7:
            return "LJ";
        case 0x01C8:
            return "Lj";
        case 0x01C9:
            return "lj";
        case 0x01CA:
            return "NJ";
        case 0x01CB:
            return "Nj";
        case 0x01CC:
            return "nj";
        case 0x0149:
            return "'n";
        case 0x00DE:
            return "TH";
        case 0x00FE:
            return "th";
        case 0x1E9E:
            return "SS";
        default:
            return {};
    }
}

char32_t Letter(char32_t cp) {
    if (cp >= kLatinFirst && cp - kLatinFirst < kLatin.size()) return kLatin[cp - kLatinFirst];
    if (cp >= kAdditionalFirst && cp - kAdditionalFirst < kAdditional.size())
        return kAdditional[cp - kAdditionalFirst];
    return U'?';
}

// Every byte as a one-byte string, so that a result can point at it.
constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> bytes{};
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    return bytes;
}();

std::string_view Byte(int b) { return {&kBytes[static_cast<std::size_t>(b)], 1}; }

}  // namespace

Nearest NearestText(char32_t cp) {
    int own = FromCodePoint(cp);
    if (own >= 0) return {Byte(own), false};
    std::string_view spelt = Spelt(cp);
    if (!spelt.empty()) return {spelt, true};
    int letter = FromCodePoint(Letter(cp));
    return {Byte(letter >= 0 ? letter : '?'), true};
}

void NearestWriter::Append(char32_t cp, std::string& out) {
    if (cp >= 0x20 && cp < 0x7F) {
        out += static_cast<char>(cp);
        return;
    }
    Nearest nearest = NearestText(cp);
    out += nearest.bytes;
    if (nearest.replaced) ++replaced_;
}

}  // namespace platform::cp437
