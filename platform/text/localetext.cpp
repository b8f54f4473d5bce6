/*
 * Converts UTF-8 text to the character set of the current locale and appends it to the caller's
 * string. The constructor settles the character set once, so setlocale has to run before an object
 * is made. Conversion goes character by character, so one that cannot be converted costs a single
 * "?" and the rest of the text survives.
 */
#include "platform/text/localetext.h"

#include <langinfo.h>

#include "platform/text/ascii.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

LocaleText::LocaleText() : converter_(kNone) {
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && EqualsIgnoringCase(codeset, "UTF-8");
    // A failed iconv_open returns the same value as kNone; non-ASCII characters then all become
    // "?".
    if (!utf8_) converter_ = iconv_open(codeset ? codeset : "ASCII", "UTF-8");
}

LocaleText::~LocaleText() {
    if (converter_ != kNone) iconv_close(converter_);
}

void LocaleText::Append(std::string_view utf8, std::string& out) {
    if (utf8_ || IsAscii(utf8)) {
        out += utf8;
        return;
    }
    while (!utf8.empty()) {
        // The length must be at least 1, or the loop would never end.
        const std::size_t length = NextUtf8(utf8).length;
        std::string_view one = utf8.substr(0, length);
        utf8.remove_prefix(length);
        if (!AppendConverted(one, out)) out += '?';
    }
}

bool LocaleText::AppendConverted(std::string_view one, std::string& out) {
    if (one.size() == 1 && static_cast<unsigned char>(one[0]) < 0x80) {
        out += one[0];
        return true;
    }
    if (converter_ == kNone) return false;
    // The result is built here first, so a failed conversion leaves out untouched.
    char buffer[16];
    char* in = const_cast<char*>(one.data());
    std::size_t inLeft = one.size();
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    // Needed because a failed conversion returns below before the closing reset and may leave the
    // converter in a shifted state.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    if (iconv(converter_, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) return false;
    // A stateful charset returns to its initial state at the end of each character.
    iconv(converter_, nullptr, nullptr, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    return true;
}

}  // namespace platform
