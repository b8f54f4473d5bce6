/*
 * Brings a file or a stream to a descriptor that can be rewound, then turns its bytes into label
 * rows. Check reads until the charset is settled, rewinds and runs Pass, which sends each chunk
 * through the charset converter, the CSV reader and the row labeler to a callback. Rows runs the
 * same Pass again for the caller's sink. Check must come first: Pass uses the charset_ it stores,
 * and the delimiter_ chosen in the first pass is reused in the next.
 */
#include "lists/listsource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "lists/csv.h"
#include "platform/files/filewriter.h"
#include "platform/text/errortext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"

namespace lists {
namespace {

// Filled by position, so the order must match RowRules: several fields are bools, and a swapped
// pair would still compile. The two checks go in as raw pointers, so reading has to outlive the
// labeler.
RowRules RulesOf(const ListReading& reading) {
    return {reading.strict,      reading.cut,     reading.keepEmptyLines, reading.code.get(),
            reading.lines.get(), reading.unicode, reading.asRead};
}

constexpr std::size_t kChunk = 65536;

// Record 0 marks a fault that belongs to no row, so the message then names just the path.
std::string ListError(const std::string& path, const CsvError& error) {
    if (error.record == 0) return platform::Quoted(path) + ": " + error.what;
    return platform::Quoted(path) + ":" + std::to_string(error.record) + ": " + error.what;
}

// Of the UTF-8 text, what the delimiter is chosen from.
constexpr std::size_t kDelimiterSample = 16 * 1024;

// Copies what a stream holds (start, then the rest of reader) to an unnamed file in TMPDIR:
// its descriptor, or refused with the message.
platform::Result<platform::Fd> CopyToTemporary(const std::string& path, dos::HostReader& reader,
                                               const std::string& start, bool named) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vantorel-list-XXXXXX";
    platform::Fd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return platform::Refusal(dos::CannotWrite(pattern, platform::ErrorText(errno)));
    unlink(pattern.c_str());  // gone with the descriptor
    auto fail = [](std::string message) { return platform::Refusal(std::move(message)); };
    std::uint64_t total = 0;
    std::string bytes = start;
    // UTF-16 and UTF-32 lists start with their byte order mark; any other list holding a NUL
    // byte is no text (/dev/zero, /dev/urandom), which ends the copy at once.
    const bool wide = start.rfind("\xFF\xFE", 0) == 0 || start.rfind("\xFE\xFF", 0) == 0 ||
                      start.rfind(std::string("\0\0\xFE\xFF", 4), 0) == 0 || named;
    std::size_t row = 1;
    for (;;) {
        total += bytes.size();
        if (total > kMaxCsvText)
            return fail(platform::Quoted(path) + ": longer than 1 GiB, more than a list may hold");
        if (!wide) {
            std::size_t nul = bytes.find('\0');
            // Counts the line feeds ahead of the NUL, or in the whole chunk when there is none.
            // row carries over between chunks, so a NUL after one line feed is reported at row 2.
            row += static_cast<std::size_t>(
                std::count(bytes.begin(), bytes.begin() + std::min(nul, bytes.size()), '\n'));
            if (nul != std::string::npos)
                return fail(platform::Quoted(path) + ":" + std::to_string(row) +
                            ": a NUL byte, which no text list holds");
        }
        if (const int err = platform::WriteAll(fd.Get(), bytes))
            return fail(dos::CannotWrite(pattern, platform::ErrorText(err)));
        bytes.clear();
        auto got = reader.Read(bytes, kChunk);
        if (!got) return fail(dos::CannotRead(path, got.Error().code));
        if (got.Value() == 0) return fd;
    }
}

}  // namespace

platform::Result<ListSource> ListSource::Open(const std::string& path, dos::HostReader reader,
                                              std::string start, bool named,
                                              std::function<bool()> stopped) {
    struct stat st {};
    const bool standardInput = path == "-";
    // A regular file, also one redirected to standard input, can be rewound and needs no copy;
    // start and reader go unused, since ReadAll begins at byte 0. A failed stat leads to the copy
    // instead.
    if ((standardInput ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) == 0 &&
        S_ISREG(st.st_mode)) {
        // The duplicate can be closed without closing standard input, but shares its file offset,
        // so rewinding one moves the other.
        platform::Fd fd(standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                      : open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return platform::Refusal(dos::CannotRead(path, errno));
        return ListSource(path, std::move(fd), std::move(stopped));
    }
    auto copied = CopyToTemporary(path, reader, start, named);
    if (!copied) return copied.Error();
    return ListSource(path, std::move(copied).Value(), std::move(stopped));
}

// A false from feed ends the reading as a success, like the end of the file, so a caller that
// stops for a fault must remember it itself. The view lasts until the next read overwrites the
// buffer.
platform::Result<void> ListSource::ReadAll(const std::function<bool(std::string_view)>& feed) {
    if (lseek(fd_.Get(), 0, SEEK_SET) < 0) return platform::Refusal(dos::CannotRead(path_, errno));
    std::string buffer(kChunk, '\0');
    for (;;) {
        if (stopped_ && stopped_()) return platform::Refusal(dos::CannotRead(path_, EINTR));
        ssize_t n = read(fd_.Get(), buffer.data(), buffer.size());
        // Goes back to the loop's head, where a signal that turned stopped_ true is noticed before
        // the next read.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::Refusal(dos::CannotRead(path_, errno));
        if (n == 0 || !feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return {};
    }
}

// Text gathers in head until the delimiter can be chosen; from then on it goes straight to the CSV
// reader, whose record callback drives the labeler and sink.
platform::Result<void> ListSource::Pass(const ListReading& reading, RowLabeler& labeler,
                                        const std::function<bool(const LabelRow&)>& sink) {
    auto opened = Utf8Converter::Open(*charset_);
    if (!opened) return platform::Refusal(platform::Quoted(path_) + ": " + opened.Error().what);
    Utf8Converter& converter = opened.Value();
    std::optional<CsvReader> csv;
    std::size_t offset = 0;  // a "sep=" line before the header moves every row number on
    bool header = true, going = true, stopped = false;
    platform::Result<void> failure;
    std::string text, head;
    const DelimiterChoice choice{reading.delimiter, reading.configuredDelimiter};
    auto start = [&](std::string_view utf8, bool whole) {
        if (!delimiter_) delimiter_ = ChooseDelimiter(utf8, choice, whole);
        offset = delimiter_->skip > 0 ? 1 : 0;
        csv.emplace(delimiter_->ch);
        csv->StreamRecords([&](CsvRecord&& record) {
            if (!going) return;
            // The reader is fed from after the "sep=" line and does not count it, so with offset 1
            // its record 5 is reported as row 6.
            record.number += offset;
            // A false from Header ends the pass, while a null from Row skips just that row, so
            // that the faults of later rows are found too.
            if (header) {
                header = false;
                going = labeler.Header(record);
            } else if (const LabelRow* row = labeler.Row(record)) {
                going = sink(*row);
            }
            // Tells a stop asked for by Header or sink from one caused by a CSV fault: both leave
            // going false, but the first must not be reported as an error at the end.
            stopped = !going;
        });
        // going is read after Feed returns, because the callback may clear it during the call;
        // with the operands swapped that stop could be lost.
        going = csv->Feed(utf8.substr(std::min(delimiter_->skip, utf8.size()))) && going;
    };
    auto feedText = [&](bool whole) {
        if (csv) {
            going = csv->Feed(text) && going;
        } else {
            head += text;
            if (head.size() >= kDelimiterSample || whole) start(head, whole);
        }
        text.clear();
    };
    auto read = ReadAll([&](std::string_view chunk) {
        if (auto converted = converter.Convert(chunk, text); !converted) {
            failure = platform::Refusal(platform::Quoted(path_) + ": " + converted.Error().what);
            return false;
        }
        feedText(false);
        return going;
    });
    if (!read) return read;
    if (!failure) return failure;
    if (going) {
        if (auto finished = converter.Finish(text); !finished)
            return platform::Refusal(platform::Quoted(path_) + ": " + finished.Error().what);
        feedText(true);
        if (!csv) start(head, true);
    }
    auto table = csv->Finish();
    if (auto* error = std::get_if<CsvError>(&table)) {
        if (stopped) return {};  // the header's fault, or the sink's wish
        CsvError shifted = *error;
        // 0 stays 0, or ListError would print a row number for a fault that has none.
        if (shifted.record != 0) shifted.record += offset;
        return platform::Refusal(ListError(path_, shifted));
    }
    return {};
}

// Reads the start of the list for the charset, then the list through Pass. A fault of reading,
// charset or conversion ends the check at once; faults of rows are collected by the labeler in
// check.problems.
ListCheck ListSource::Check(const ListReading& reading, const LineTemplates& templates,
                            bool wantCopies, long copies,
                            const std::function<void(const LabelRow&)>& shown) {
    ListCheck check;
    CharsetDetector detector;
    if (auto read = ReadAll([&](std::string_view chunk) {
            detector.Feed(chunk);
            return !detector.Settled();
        });
        !read) {
        check.problems.push_back(read.Error().what);
        return check;
    }
    auto chosen = detector.Choose({reading.encoding, reading.configuredEncoding});
    if (!chosen) {
        check.problems.push_back(platform::Quoted(path_) + ": " + chosen.Error().what);
        return check;
    }
    charset_ = chosen.Value();
    if (charset_->Guessed() && !reading.quiet)
        check.notices.push_back(CharsetNotice(platform::Quoted(path_), *charset_));
    RowLabeler labeler(path_, templates, wantCopies, RulesOf(reading), check.problems);
    const std::size_t before = check.problems.size();
    auto failure = Pass(reading, labeler, [&](const LabelRow& row) {
        // A row's own number wins over the default: rows with 3, none and 2 copies and a default
        // of 1 make 6 labels.
        check.labels += row.copies.value_or(copies);
        if (shown) shown(row);
        return true;
    });
    if (!failure) {
        check.problems.push_back(failure.Error().what);
        return check;
    }
    labeler.Finish();
    if (check.problems.size() > before || reading.quiet) return check;
    if (labeler.Replaced() > 0)
        check.notices.push_back(
            platform::Quoted(path_) + ": " + platform::Counted(labeler.Replaced(), "character") +
            " not in the label set written as the nearest text in " +
            RowsText(labeler.ReplacedRows()) + " (say --strict to refuse them)");
    if (labeler.Cut() > 0)
        check.notices.push_back(platform::Quoted(path_) + ": " +
                                platform::Counted(labeler.Cut(), "line") +
                                " cut at 40 characters in " + RowsText(labeler.CutRows()));
    return check;
}

platform::Result<void> ListSource::Rows(const ListReading& reading, const LineTemplates& templates,
                                        bool wantCopies,
                                        const std::function<bool(const LabelRow&)>& sink) {
    platform::Faults problems;
    RowLabeler labeler(path_, templates, wantCopies, RulesOf(reading), problems);
    if (auto passed = Pass(reading, labeler, sink); !passed) return passed;
    // Check passed this list, so with the same reading and templates a fault found now means that
    // the bytes differ. Rows before it may already have gone to sink, which the caller has to
    // allow for.
    if (!problems.empty())
        return platform::Refusal(platform::Quoted(path_) + ": changed while it was read");
    return {};
}

}  // namespace lists
