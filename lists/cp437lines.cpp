#include "lists/cp437lines.h"

#include "labels/labelfile.h"
#include "platform/text/cp437.h"
#include "platform/text/cp437fallback.h"
#include "platform/text/utf8.h"

namespace lists {
namespace {

// A character's own CP437 byte (-1: none) and its nearest text.
struct Entry {
    short own = -1;
    std::string_view nearest;
};

Entry EntryOf(char32_t cp) {
    return {static_cast<short>(cp == 0 ? -1 : platform::cp437::FromCodePoint(cp)),
            platform::cp437::NearestText(cp).bytes};
}

// The characters of one and two UTF-8 bytes, where a list's letters are, looked up by index;
// the rest are found in CP437's own tables.
constexpr char32_t kTabled = 0x800;

const std::array<Entry, kTabled>& Table() {
    static const std::array<Entry, kTabled> table = [] {
        std::array<Entry, kTabled> t{};
        for (char32_t cp = 0; cp < kTabled; ++cp) t[cp] = EntryOf(cp);
        return t;
    }();
    return table;
}

}  // namespace

std::size_t PrintableAscii(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= 0x20 && text[n] < 0x7F) ++n;
    return n;
}

Cp437Line Cp437Lines::Convert(std::string_view text, bool exact, std::string& out) const {
    const std::array<Entry, kTabled>& table = Table();
    Cp437Line line;
    out.clear();
    while (!text.empty()) {
        const std::size_t ascii = PrintableAscii(text);
        out.append(text.data(), ascii);
        text.remove_prefix(ascii);
        if (text.empty()) break;
        auto decoded = platform::DecodeUtf8(text);
        if (!decoded) {
            line.fault = Cp437Line::Fault::NotUtf8;
            line.character = text.substr(0, 1);
            return line;
        }
        const auto [cp, len] = *decoded;
        const Entry entry = cp < kTabled ? table[cp] : EntryOf(cp);
        // A control byte never reaches the printer, though CP437 draws a glyph for it.
        const bool printable = entry.own >= 0x20 && entry.own != 0x7F;
        if (entry.own >= 0 && (printable || exact)) {
            out += static_cast<char>(entry.own);
        } else if (rules_.strict) {
            line.fault = Cp437Line::Fault::NotInSet;
            line.character = text.substr(0, len);
            line.codePoint = cp;
            return line;
        } else {
            out += printable || entry.own < 0 ? entry.nearest : std::string_view("?");
            ++line.replaced;
        }
        text.remove_prefix(len);
    }
    if (out.size() > labels::kLineSize) {
        if (rules_.cut) {
            out.resize(labels::kLineSize);
            line.cut = true;
        } else {
            line.fault = Cp437Line::Fault::TooLong;
            line.length = out.size();
        }
    }
    return line;
}

}  // namespace lists
