/*
 * Maps a format's name, or the ending of a path, to a Format. Both go through one case-blind list
 * of names.
 */
#include "pages/format.h"

#include <string>

#include "platform/text/ascii.h"

namespace pages {

namespace {

using platform::AsciiLower;

}  // namespace

std::optional<Format> FormatOfName(std::string_view name) {
    std::string n = AsciiLower(name);
    if (n == "pdf") return Format::Pdf;
    if (n == "ps" || n == "postscript") return Format::PostScript;
    if (n == "svg") return Format::Svg;
    if (n == "png") return Format::Png;
    return std::nullopt;
}

std::optional<Format> FormatOfPath(std::string_view path) {
    std::size_t dot = path.rfind('.'), slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "out.d/page" has no ending.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ending = AsciiLower(path.substr(dot + 1));
    // The long name counts as a name only: "a.PS" gives PostScript, "a.postscript" nothing.
    return ending == "postscript" ? std::nullopt : FormatOfName(ending);
}

bool IsOneDocument(Format format) { return format == Format::Pdf || format == Format::PostScript; }

}  // namespace pages
