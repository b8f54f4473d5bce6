/*
 * Converts between UTF-8, the locale's charset and CP437, calling iconv only where the charset is
 * not UTF-8 and the text is not plain ASCII. LocaleText goes one way and puts '?' for a character
 * that will not convert. LocaleNames goes both ways, with UTF-8 as the middle step, and gives up
 * on the whole name instead. Both rely on Convert, and both read the charset once, in the
 * constructor, so setlocale must have run before one is made.
 */
#include "platform/text/localetext.h"

#include <langinfo.h>

#include <cstdint>

#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// One character (or a whole text) through the converter, appended to out; false when the
// converter fails on it.
bool Convert(iconv_t converter, std::string_view text, std::string& out) {
    if (converter == kNone) return false;
    // Room for four bytes per input byte plus 16, so a three-byte character gets 28. There is a
    // single attempt: output that does not fit counts as a failure.
    std::string buffer(4 * text.size() + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = buffer.data();
    std::size_t toLeft = buffer.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    if (iconv(converter, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) return false;
    // A stateful charset returns to its initial state at the end.
    if (iconv(converter, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1))
        return false;
    // Reached only after both conversions succeed, so a failure leaves out untouched.
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    return true;
}

const char* Codeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ASCII";
}

}  // namespace

LocaleText::LocaleText() : converter_(kNone) {
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && EqualsIgnoringCase(codeset, "UTF-8");
    // A failed iconv_open returns the same value as kNone, so Convert then fails and each
    // non-ASCII character becomes '?'.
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
        // Goes by whole characters, not bytes: a two-byte character that fails gives one '?', not
        // two.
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
    return Convert(converter_, one, out);
}

LocaleNames::LocaleNames() : codeset_(Codeset()), toHost_(kNone), fromHost_(kNone) {
    utf8_ = EqualsIgnoringCase(codeset_, "UTF-8");
}

LocaleNames::~LocaleNames() {
    if (toHost_ != kNone) iconv_close(toHost_);
    if (fromHost_ != kNone) iconv_close(fromHost_);
}

std::optional<std::string> LocaleNames::ToHost(std::string_view cp437) {
    if (IsAscii(cp437)) return std::string(cp437);
    // Opened at the first non-ASCII name and kept; after a failed open it is still kNone, so the
    // next such name tries again.
    if (!utf8_ && toHost_ == kNone) toHost_ = iconv_open(codeset_.c_str(), "UTF-8");
    std::string host;
    for (char c : cp437) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            host += c;
        } else if (utf8_) {
            host += platform::cp437::Utf8(b);
        } else if (!Convert(toHost_, platform::cp437::Utf8(b), host)) {
            return std::nullopt;
        }
    }
    return host;
}

std::optional<std::string> LocaleNames::FromHost(std::string_view host) {
    if (IsAscii(host)) return std::string(host);
    std::string utf8;
    if (utf8_) {
        utf8 = host;
    } else {
        if (fromHost_ == kNone) fromHost_ = iconv_open("UTF-8", codeset_.c_str());
        if (!Convert(fromHost_, host, utf8)) return std::nullopt;
    }
    std::string cp437;
    for (std::string_view rest = utf8; !rest.empty();) {
        const auto decoded = DecodeUtf8(rest);
        if (!decoded) return std::nullopt;
        const auto [cp, length] = *decoded;
        rest.remove_prefix(length);
        // FromCodePoint gives -1 for control characters and 0x7F, so ASCII bypasses it to be kept;
        // U+00E9 goes through it and becomes 0x82.
        const int b = cp < 0x80 ? static_cast<int>(cp) : platform::cp437::FromCodePoint(cp);
        if (b < 0) return std::nullopt;
        cp437 += static_cast<char>(b);
    }
    return cp437;
}

std::string LocaleNames::Shown(std::string_view host) {
    auto cp437 = FromHost(host);
    return cp437 ? std::move(*cp437) : std::string(host);
}

}  // namespace platform
