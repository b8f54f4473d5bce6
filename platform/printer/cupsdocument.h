// Whole documents (PDF, PostScript) sent to a CUPS queue as one job of their own format, and the
// formats a queue takes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace prn {

// The document formats (MIME types) the queue takes, or why they cannot be asked.
std::variant<std::vector<std::string>, std::string> CupsDocumentFormats(const std::string& queue);

// Sends document as one job of format (a MIME type) on queue, with job options (name, value)
// such as media; empty, or why the spooler did not take it.
std::string SendCupsDocument(const std::string& queue, std::string_view document,
                             const std::string& format,
                             const std::vector<std::pair<std::string, std::string>>& options);

}  // namespace prn
