#include "app/commandfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/commandline.h"
#include "platform/files/filegroup.h"
#include "platform/files/filewriter.h"
#include "platform/files/hoststream.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagejob.h"

namespace app {
namespace {

lists::RowRules RulesOf(const ListReading& reading) {
    return {reading.strict,      reading.cut,     reading.keepEmptyLines, reading.code.get(),
            reading.lines.get(), reading.unicode, reading.asRead};
}

constexpr std::size_t kChunk = 65536;

bool IsLabelName(const std::string& path) { return platform::EndsWithIgnoringCase(path, ".LBL"); }

// The label in the first bytes of a label file, or what is wrong with them.
std::variant<labels::Label, std::string> LabelFromBytes(const std::string& path,
                                                        const std::string& bytes) {
    auto decoded = labels::DecodeLabel(std::string_view(bytes).substr(0, labels::kFileSize));
    if (decoded.label) return std::move(*decoded.label);
    const labels::LabelFault& fault = decoded.fault;
    if (fault.line == 0)
        return platform::Quoted(path) + ": not a label file (" + std::to_string(fault.size) +
               " bytes, a label file has " + std::to_string(labels::kFileSize) + ")";
    return platform::Quoted(path) + ": not a label file (line " + std::to_string(fault.line) +
           " has the length " + std::to_string(fault.length) + ", at most " +
           std::to_string(labels::kLineSize) + ")";
}

// Reads until bytes holds want bytes or the file ends; an error message when a read fails.
std::optional<std::string> ReadUpTo(dos::HostReader& reader, const std::string& path,
                                    std::size_t want, std::string& bytes) {
    while (bytes.size() < want) {
        auto got = reader.Read(bytes, want - bytes.size());
        if (!got) return CannotRead(path, got.Error().code);
        if (got.Value() == 0) break;
    }
    return std::nullopt;
}

std::string ListError(const std::string& path, const lists::CsvError& error) {
    if (error.record == 0) return platform::Quoted(path) + ": " + error.what;
    return platform::Quoted(path) + ":" + std::to_string(error.record) + ": " + error.what;
}

// Of the UTF-8 text, what the delimiter is chosen from.
constexpr std::size_t kDelimiterSample = 16 * 1024;

// Copies what a stream holds (start, then the rest of reader) to an unnamed file in TMPDIR:
// its descriptor, or the message.
std::variant<platform::Fd, std::string> CopyToTemporary(const std::string& path,
                                                        dos::HostReader& reader,
                                                        const std::string& start, bool named) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vantorel-list-XXXXXX";
    platform::Fd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return dos::CannotWrite(pattern, platform::ErrorText(errno));
    unlink(pattern.c_str());  // gone with the descriptor
    auto fail = [](std::string message) -> std::variant<platform::Fd, std::string> {
        return message;
    };
    std::uint64_t total = 0;
    std::string bytes = start;
    // UTF-16 and UTF-32 lists start with their byte order mark; any other list holding a NUL
    // byte is no text (/dev/zero, /dev/urandom), which ends the copy at once.
    const bool wide = start.rfind("\xFF\xFE", 0) == 0 || start.rfind("\xFE\xFF", 0) == 0 ||
                      start.rfind(std::string("\0\0\xFE\xFF", 4), 0) == 0 || named;
    std::size_t row = 1;
    for (;;) {
        total += bytes.size();
        if (total > lists::kMaxCsvText)
            return fail(platform::Quoted(path) + ": longer than 1 GiB, more than a list may hold");
        if (!wide) {
            std::size_t nul = bytes.find('\0');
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
        if (!got) return fail(CannotRead(path, got.Error().code));
        if (got.Value() == 0) return fd;
    }
}

}  // namespace

std::string CannotRead(const std::string& path, int err) {
    return platform::Quoted(path) + ": cannot be read (" + platform::ErrorText(err) + ")";
}

std::variant<ListSource, std::string> ListSource::Open(const std::string& path,
                                                       dos::HostReader reader, std::string start,
                                                       bool named, std::function<bool()> stopped) {
    struct stat st {};
    const bool standardInput = path == "-";
    if ((standardInput ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) == 0 &&
        S_ISREG(st.st_mode)) {
        platform::Fd fd(standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                      : open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return CannotRead(path, errno);
        return ListSource(path, std::move(fd), std::move(stopped));
    }
    auto copied = CopyToTemporary(path, reader, start, named);
    if (auto* problem = std::get_if<std::string>(&copied)) return std::move(*problem);
    return ListSource(path, std::get<platform::Fd>(std::move(copied)), std::move(stopped));
}

std::optional<std::string> ListSource::ReadAll(const std::function<bool(std::string_view)>& feed) {
    if (lseek(fd_.Get(), 0, SEEK_SET) < 0) return CannotRead(path_, errno);
    std::string buffer(kChunk, '\0');
    for (;;) {
        if (stopped_ && stopped_()) return CannotRead(path_, EINTR);
        ssize_t n = read(fd_.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CannotRead(path_, errno);
        if (n == 0 || !feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return std::nullopt;
    }
}

std::optional<std::string> ListSource::Pass(
    const ListReading& reading, lists::RowLabeler& labeler,
    const std::function<bool(const lists::LabelRow&)>& sink) {
    auto opened = lists::Utf8Converter::Open(*charset_);
    if (!opened) return platform::Quoted(path_) + ": " + opened.Error().what;
    lists::Utf8Converter& converter = opened.Value();
    std::optional<lists::CsvReader> csv;
    std::size_t offset = 0;  // a "sep=" line before the header moves every row number on
    bool header = true, going = true, stopped = false;
    std::optional<std::string> failure;
    std::string text, head;
    const lists::DelimiterChoice choice{reading.delimiter, reading.configuredDelimiter};
    auto start = [&](std::string_view utf8, bool whole) {
        if (!delimiter_) delimiter_ = lists::ChooseDelimiter(utf8, choice, whole);
        offset = delimiter_->skip > 0 ? 1 : 0;
        csv.emplace(delimiter_->ch);
        csv->StreamRecords([&](lists::CsvRecord&& record) {
            if (!going) return;
            record.number += offset;
            if (header) {
                header = false;
                going = labeler.Header(record);
            } else if (const lists::LabelRow* row = labeler.Row(record)) {
                going = sink(*row);
            }
            stopped = !going;
        });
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
            failure = platform::Quoted(path_) + ": " + converted.Error().what;
            return false;
        }
        feedText(false);
        return going;
    });
    if (read) return read;
    if (failure) return failure;
    if (going) {
        if (auto finished = converter.Finish(text); !finished)
            return platform::Quoted(path_) + ": " + finished.Error().what;
        feedText(true);
        if (!csv) start(head, true);
    }
    auto table = csv->Finish();
    if (auto* error = std::get_if<lists::CsvError>(&table)) {
        if (stopped) return std::nullopt;  // the header's fault, or the sink's wish
        lists::CsvError shifted = *error;
        if (shifted.record != 0) shifted.record += offset;
        return ListError(path_, shifted);
    }
    return std::nullopt;
}

ListCheck ListSource::Check(const ListReading& reading, const lists::LineTemplates& templates,
                            bool wantCopies, long copies,
                            const std::function<void(const lists::LabelRow&)>& shown) {
    ListCheck check;
    lists::CharsetDetector detector;
    if (auto problem = ReadAll([&](std::string_view chunk) {
            detector.Feed(chunk);
            return !detector.Settled();
        })) {
        check.problems.push_back(*problem);
        return check;
    }
    auto chosen = detector.Choose({reading.encoding, reading.configuredEncoding});
    if (!chosen) {
        check.problems.push_back(platform::Quoted(path_) + ": " + chosen.Error().what);
        return check;
    }
    charset_ = chosen.Value();
    if (charset_->Guessed() && !reading.quiet)
        check.notices.push_back(lists::CharsetNotice(platform::Quoted(path_), *charset_));
    lists::RowLabeler labeler(path_, templates, wantCopies, RulesOf(reading), check.problems);
    const std::size_t before = check.problems.size();
    auto failure = Pass(reading, labeler, [&](const lists::LabelRow& row) {
        check.labels += row.copies.value_or(copies);
        if (shown) shown(row);
        return true;
    });
    if (failure) {
        check.problems.push_back(*failure);
        return check;
    }
    labeler.Finish();
    if (check.problems.size() > before || reading.quiet) return check;
    if (labeler.Replaced() > 0)
        check.notices.push_back(
            platform::Quoted(path_) + ": " + platform::Counted(labeler.Replaced(), "character") +
            " not in the label set written as the nearest text in " +
            lists::RowsText(labeler.ReplacedRows()) + " (say --strict to refuse them)");
    if (labeler.Cut() > 0)
        check.notices.push_back(platform::Quoted(path_) + ": " +
                                platform::Counted(labeler.Cut(), "line") +
                                " cut at 40 characters in " + lists::RowsText(labeler.CutRows()));
    return check;
}

std::optional<std::string> ListSource::Rows(
    const ListReading& reading, const lists::LineTemplates& templates, bool wantCopies,
    const std::function<bool(const lists::LabelRow&)>& sink) {
    platform::Faults problems;
    lists::RowLabeler labeler(path_, templates, wantCopies, RulesOf(reading), problems);
    if (auto failure = Pass(reading, labeler, sink)) return failure;
    if (!problems.empty()) return platform::Quoted(path_) + ": changed while it was read";
    return std::nullopt;
}

CommandFile ReadCommandFile(const std::string& path, Expect expect, bool namedCharset,
                            std::function<bool()> stopped) {
    auto reader = path == "-" ? dos::HostReader::OfStandardInput(stopped)
                              : dos::HostReader::Open(path, stopped);
    if (!reader) return CannotRead(path, reader.Error().code);
    const bool labelByName = expect == Expect::Label || IsLabelName(path);
    const bool listByName = !labelByName && IsCsvFile(path);

    std::string bytes;
    if (labelByName) {
        if (auto problem = ReadUpTo(reader.Value(), path, labels::kFileSize, bytes))
            return *problem;
        if (expect == Expect::List)
            return platform::Quoted(path) + ": a label file (by its name), not a list";
        auto label = LabelFromBytes(path, bytes);
        if (auto* problem = std::get_if<std::string>(&label)) return std::move(*problem);
        return std::get<labels::Label>(std::move(label));
    }
    if (!listByName) {
        // One byte more than a label file tells a label from a list of about that size.
        if (auto problem = ReadUpTo(reader.Value(), path, labels::kFileSize + 1, bytes))
            return *problem;
        if (bytes.size() == labels::kFileSize) {
            if (auto label = labels::DecodeLabel(bytes).label) {
                if (expect == Expect::List)
                    return platform::Quoted(path) + ": a label file (164 bytes), not a list";
                return std::move(*label);
            }
        }
    }
    auto list = ListSource::Open(path, std::move(reader).Value(), std::move(bytes), namedCharset,
                                 std::move(stopped));
    if (auto* problem = std::get_if<std::string>(&list)) return std::move(*problem);
    return std::get<ListSource>(std::move(list));
}

std::string WriteCommandOutput(dos::Files& files, const std::string& path, std::string_view bytes) {
    auto written = printing::ReplaceFile(files, path, bytes);
    return written ? std::string() : written.Error().what;
}

}  // namespace app
