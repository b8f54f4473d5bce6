// Text for the user's charset: UTF-8 turned into the charset of the locale (LC_CTYPE), for
// commands that write to standard output; and names of files on the host, which are in that
// charset, turned into the PC's characters (CP437) that the screen shows and the user types,
// and back.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A character the charset lacks becomes '?'.
class LocaleText {
public:
    LocaleText();
    ~LocaleText();
    LocaleText(const LocaleText&) = delete;
    LocaleText& operator=(const LocaleText&) = delete;

    // Appends utf8 to out in the locale's charset.
    void Append(std::string_view utf8, std::string& out);

private:
    // One character; false when the charset has none for it.
    bool AppendConverted(std::string_view one, std::string& out);

    bool utf8_ = false;
    iconv_t converter_;
};

// The locale's charset as it is when made. ASCII names are the same on both sides.
class LocaleNames {
public:
    LocaleNames();
    ~LocaleNames();
    LocaleNames(const LocaleNames&) = delete;
    LocaleNames& operator=(const LocaleNames&) = delete;

    // The host's form of a name typed in CP437; nothing when the charset lacks one of its
    // characters.
    std::optional<std::string> ToHost(std::string_view cp437);
    // The CP437 form of a host name; nothing when it is not text in the charset or holds a
    // character that CP437 lacks.
    std::optional<std::string> FromHost(std::string_view host);
    // A host name as the screen shows it: its CP437 form, or where it has none, its bytes taken
    // as CP437 (as names written in CP437 bytes stand on disk), so that every name shows as one
    // text that leads back to it.
    std::string Shown(std::string_view host);

private:
    std::string codeset_;
    bool utf8_ = false;
    iconv_t toHost_, fromHost_;  // opened on first use
};

}  // namespace platform
