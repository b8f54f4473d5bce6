// The page formats a job writes (PDF, PostScript, SVG, PNG) and how a name or a file's ending
// names one; in the program itself, apart from the drawing.
#pragma once

#include <optional>
#include <string_view>

namespace pages {

enum class Format { Pdf, PostScript, Svg, Png };

// "pdf", "ps" (or "postscript"), "svg", "png", in any case.
std::optional<Format> FormatOfName(std::string_view name);
// By the file name's ending (.pdf, .ps, .svg, .png); nothing for another.
std::optional<Format> FormatOfPath(std::string_view path);
// PDF and PostScript are one document for all pages, so they can go to a byte sink.
bool IsOneDocument(Format format);

}  // namespace pages
