// A list named to a command read in two passes: the first checks every row and chooses the
// charset and the delimiter, the second hands the rows on, neither keeping them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/charset.h"
#include "lists/codetemplate.h"
#include "lists/delimiter.h"
#include "lists/labelrows.h"
#include "platform/files/fd.h"
#include "platform/files/hoststream.h"
#include "platform/process/error.h"

namespace lists {

// How the lists of print and import are read: the command line's choices, and the settings'
// (configured) ones that apply where the command line makes none.
struct ListReading {
    std::optional<char> delimiter;
    std::optional<std::string> encoding;
    std::optional<char> configuredDelimiter;
    std::optional<std::string> configuredEncoding;
    bool strict = false;          // characters CP437 lacks refused, not replaced
    bool cut = false;             // lines over 40 characters cut at 40
    bool keepEmptyLines = false;  // empty label lines keep their places
    bool quiet = false;           // no notices (charset, replacements, cuts)
    bool unicode = false;         // the lines kept as the list's Unicode text: page stock
    bool asRead = false;  // the lines as the list's UTF-8, for a run that converts them itself
    // The barcode's data for each row and its check, on sheet and roll stock; null: none.
    std::shared_ptr<const lists::CodeRule> code;
    // The check of each label's lines at a fixed font size, on sheet and roll stock; null: none.
    std::shared_ptr<const lists::LinesCheck> lines;
};

// What a list's first pass found: every fault of it, or that it is usable, with the notices to
// give on standard error (the guessed charset, the replaced characters, the cut lines).
struct ListCheck {
    platform::Faults problems;
    std::vector<std::string> notices;
    long labels = 0;  // the copies of all rows
};

// A list named to a command, read from its start once for each pass: a regular file through
// its own descriptor, a pipe, FIFO or device through a copy made in TMPDIR (at most 1 GiB). The
// first pass chooses the charset and the delimiter, and the second reads with them.
class ListSource {
public:
    // The list, or refused with the message when it cannot be read or copied. start: bytes already
    // read from reader. A stream holding a NUL byte is refused unless it starts with a UTF-16 or
    // UTF-32 byte order mark or named says its charset is given. path "-": standard input.
    // stopped (may be empty) ends every read of the list when it turns true.
    static platform::Result<ListSource> Open(const std::string& path, dos::HostReader reader,
                                             std::string start, bool named,
                                             std::function<bool()> stopped = {});

    const std::string& Path() const { return path_; }

    // The first pass: every row checked, none kept. copies: the number of a row without its own.
    // shown, when given, gets each usable row as it is read (the rows at fault go to the
    // problems).
    ListCheck Check(const ListReading& reading, const LineTemplates& templates, bool wantCopies,
                    long copies, const std::function<void(const LabelRow&)>& shown = {});
    // The second pass, after a Check without problems: each usable row to sink until it
    // returns false. The message when the list no longer reads as it did.
    platform::Result<void> Rows(const ListReading& reading, const LineTemplates& templates,
                                bool wantCopies, const std::function<bool(const LabelRow&)>& sink);

private:
    ListSource(std::string path, platform::Fd fd, std::function<bool()> stopped)
        : path_(std::move(path)), fd_(std::move(fd)), stopped_(std::move(stopped)) {}
    // Feeds the bytes from the start; the message when reading fails.
    platform::Result<void> ReadAll(const std::function<bool(std::string_view)>& feed);
    // One pass over the rows with the charset chosen; rows that pass go to sink.
    platform::Result<void> Pass(const ListReading& reading, RowLabeler& labeler,
                                const std::function<bool(const LabelRow&)>& sink);

    std::string path_;
    platform::Fd fd_;
    std::function<bool()> stopped_;
    std::optional<Charset> charset_;
    std::optional<Delimiter> delimiter_;
};

}  // namespace lists
