// Whole documents (PDF, PostScript) sent to a CUPS queue as one job of their own format, and the
// formats a queue takes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/error.h"

namespace prn {

// Each waits for the spooler's answers for answerLimit at most: a spooler that does not answer
// in time fails with the code ETIMEDOUT, a wait ended by a stop signal (Ctrl+C) with EINTR.

// The document formats (MIME types) the queue takes, or why they cannot be asked.
platform::Result<std::vector<std::string>> CupsDocumentFormats(
    const std::string& queue, std::chrono::milliseconds answerLimit);

// Sends document as one job of format (a MIME type) on queue, with job options (name, value)
// such as media; or why the spooler did not take it.
platform::Result<void> SendCupsDocument(
    const std::string& queue, std::string_view document, const std::string& format,
    const std::vector<std::pair<std::string, std::string>>& options,
    std::chrono::milliseconds answerLimit);

}  // namespace prn
