// A Latin-1 locale built for one test, reached by pointing LOCPATH at its folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";

// Whether localedef (Debian's locales package) is there to build the locale with.
inline bool HaveLocaledef() { return std::system("command -v localedef >/dev/null 2>&1") == 0; }

// Builds kLatin1Locale below dir; false when localedef fails.
inline bool BuildLatin1Locale(const std::filesystem::path& dir) {
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 '" + (dir / kLatin1Locale).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
