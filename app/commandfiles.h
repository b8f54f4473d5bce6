// Reading the files named to a command: label files and lists, from regular files, pipes and
// FIFOs (`<(cmd)`, /dev/stdin) alike.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "labels/labelfile.h"
#include "lists/charset.h"
#include "lists/delimiter.h"
#include "lists/labelrows.h"
#include "platform/files/fd.h"
#include "platform/files/hoststream.h"
#include "platform/process/error.h"

namespace app {

// What a command takes a file for: a label file (show, export), a list (import), or either
// (print).
enum class Expect { Label, List, Either };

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
    ListSource(ListSource&& other) noexcept = default;
    ListSource& operator=(ListSource&& other) noexcept = default;
    ListSource(const ListSource&) = delete;
    ListSource& operator=(const ListSource&) = delete;

    // The list, or the message when it cannot be read or copied. start: bytes already read
    // from reader. A stream holding a NUL byte is refused unless it starts with a UTF-16 or
    // UTF-32 byte order mark or named says its charset is given. path "-": standard input.
    // stopped (may be empty) ends every read of the list when it turns true.
    static std::variant<ListSource, std::string> Open(const std::string& path,
                                                      dos::HostReader reader, std::string start,
                                                      bool named,
                                                      std::function<bool()> stopped = {});

    const std::string& Path() const { return path_; }

    // The first pass: every row checked, none kept. copies: the number of a row without its own.
    // shown, when given, gets each usable row as it is read (the rows at fault go to the
    // problems).
    ListCheck Check(const ListReading& reading, const lists::LineTemplates& templates,
                    bool wantCopies, long copies,
                    const std::function<void(const lists::LabelRow&)>& shown = {});
    // The second pass, after a Check without problems: each usable row to sink until it
    // returns false. The message when the list no longer reads as it did.
    std::optional<std::string> Rows(const ListReading& reading,
                                    const lists::LineTemplates& templates, bool wantCopies,
                                    const std::function<bool(const lists::LabelRow&)>& sink);

private:
    ListSource(std::string path, platform::Fd fd, std::function<bool()> stopped)
        : path_(std::move(path)), fd_(std::move(fd)), stopped_(std::move(stopped)) {}
    // Feeds the bytes from the start; the message when reading fails.
    std::optional<std::string> ReadAll(const std::function<bool(std::string_view)>& feed);
    // One pass over the rows with the charset chosen; rows that pass go to sink.
    std::optional<std::string> Pass(const ListReading& reading, lists::RowLabeler& labeler,
                                    const std::function<bool(const lists::LabelRow&)>& sink);

    std::string path_;
    platform::Fd fd_;
    std::function<bool()> stopped_;
    std::optional<lists::Charset> charset_;
    std::optional<lists::Delimiter> delimiter_;
};

// A label, a list to read, or the message for a file that cannot be used ("FILE: ...",
// "FILE:ROW: ..."). A name ending in ".csv" (any case) is a list and one ending in ".lbl" a
// label file, of which the first 164 bytes are read. Any other name is a label file only when
// it holds exactly 164 bytes whose four length bytes are valid, and a list otherwise; so is
// "-", standard input. A label file where a list is expected is refused, saying so.
using CommandFile = std::variant<labels::Label, ListSource, std::string>;
// namedCharset: the list's charset is given (--encoding), so NUL bytes may be text. stopped
// (may be empty): true ends the reading (a stop signal), with a message the caller replaces.
CommandFile ReadCommandFile(const std::string& path, Expect expect, bool namedCharset = false,
                            std::function<bool()> stopped = {});

// Writes a command's output file whole: a FIFO or device (/dev/null) as it stands, as ">"
// would; any other path is replaced (through a link there) only once all is written. Empty,
// or "FILE: cannot be written (...)".
std::string WriteCommandOutput(dos::Files& files, const std::string& path, std::string_view bytes);

// "FILE: cannot be read (why)" for a file the system refused with the error number err.
std::string CannotRead(const std::string& path, int err);

}  // namespace app
