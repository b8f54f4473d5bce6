/*
 * Builds two versions of a text in step, the text as it is and the body of a $'...' form, and
 * chooses between them at the end. Quoted picks the reader: UTF-8 text for a locale with another
 * charset is converted character by character, anything else is read as the locale's own text.
 * Both readers feed one Writer, and a single escape anywhere switches the whole result. The
 * outcome depends on the LC_CTYPE in force, so setlocale must run before.
 */
#include "platform/text/shellquote.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/text/ascii.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// The text as it is and its $'...' body, built side by side until the end shows which is used.
struct Writer {
    std::string plain;
    std::string escaped;
    bool needsEscapes = false;

    void Printable(std::string_view bytes) {
        plain += bytes;
        for (char c : bytes) {
            // Escaped here without setting needsEscapes: it's alone stays it's, but followed by a
            // newline it becomes $'it\'s\n'.
            if (c == '\\' || c == '\'') escaped += '\\';
            escaped += c;
        }
    }

    void Control(std::string_view bytes) {
        needsEscapes = true;
        static constexpr char kNamed[] = "abtnvfr";  // the escapes of bytes 7 to 13
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 7 && b <= 13) {
                escaped += '\\';
                escaped += kNamed[b - 7];
            } else {
                // Three digits each time, so a digit that follows is not read as part of the
                // escape: ESC and then 1 give \0331.
                Append("\\%03o", b);
            }
        }
    }

    void Invalid(char c) {
        needsEscapes = true;
        Append("\\x%02X", static_cast<unsigned char>(c));
    }

    void Missing(char32_t cp) {
        needsEscapes = true;
        Append(cp <= 0xFFFF ? "\\u%04X" : "\\U%08X", static_cast<unsigned>(cp));
    }

    void Append(const char* format, unsigned value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, format, value);
        escaped += buffer;
    }
};

// Text in the locale's charset, one character at a time as the locale reads it.
void WriteLocaleText(std::string_view text, Writer& writer) {
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t wc = 0;
        std::size_t length = std::mbrtowc(&wc, text.data(), text.size(), &state);
        // -1 is a bad sequence, -2 a character cut by the end of the text. Either way one byte is
        // escaped and reading resumes at the next, with a fresh state because a failed call leaves
        // the old one unusable.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            writer.Invalid(text[0]);
            text.remove_prefix(1);
            state = std::mbstate_t{};
            continue;
        }
        // mbrtowc returns 0 for NUL; without this the loop would never move past it.
        if (length == 0) length = 1;  // a NUL byte
        const std::string_view one = text.substr(0, length);
        if (wc != 0 && std::iswprint(static_cast<wint_t>(wc)))
            writer.Printable(one);
        else
            writer.Control(one);
        text.remove_prefix(length);
    }
}

// UTF-8 text for a locale whose charset is another: each character converted on its own.
void WriteUtf8Text(std::string_view text, const char* codeset, Writer& writer) {
    iconv_t converter = kNone;
    while (!text.empty()) {
        const auto decoded = DecodeUtf8(text);
        if (!decoded) {
            writer.Invalid(text[0]);
            text.remove_prefix(1);
            continue;
        }
        const auto [cp, length] = *decoded;
        std::string_view one = text.substr(0, length);
        text.remove_prefix(length);
        if (cp < 0x80) {
            WriteLocaleText(one, writer);
            continue;
        }
        if (converter == kNone) converter = iconv_open(codeset, "UTF-8");
        char buffer[16];
        char* in = const_cast<char*>(one.data());
        std::size_t inLeft = one.size();
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // The second call appends any bytes that return to the initial shift state, so the buffer
        // can be read on its own.
        bool converted =
            converter != kNone &&
            iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &to, &toLeft) != static_cast<std::size_t>(-1);
        if (converter != kNone) iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // Converted bytes are still tested for being printable: U+0085 in ISO-8859-1 is byte 0x85
        // and comes out as \205.
        if (converted)
            WriteLocaleText(std::string_view(buffer, static_cast<std::size_t>(to - buffer)),
                            writer);
        else
            writer.Missing(cp);
    }
    if (converter != kNone) iconv_close(converter);
}

}  // namespace

std::string Quoted(std::string_view text, Plain plain, From from) {
    Writer writer;
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset) codeset = "ASCII";
    if (from == From::Utf8 && !EqualsIgnoringCase(codeset, "UTF-8"))
        WriteUtf8Text(text, codeset, writer);
    else
        WriteLocaleText(text, writer);
    const bool quoteInside = plain == Plain::InQuotes && text.find('"') != std::string_view::npos;
    if (writer.needsEscapes || quoteInside) return "$'" + writer.escaped + "'";
    if (plain == Plain::InQuotes) return '"' + writer.plain + '"';
    // An empty bare text becomes '' so that it remains visible in the message.
    return writer.plain.empty() ? "''" : writer.plain;
}

}  // namespace platform
