// Text for the user's charset: UTF-8 turned into the charset of the locale (LC_CTYPE), for
// commands that write to standard output.
#pragma once

#include <iconv.h>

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

}  // namespace platform
