#include "app/commandfiles.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/commandline.h"
#include "platform/files/hoststream.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace app {
namespace {

constexpr std::size_t kChunk = 65536;

bool IsLabelName(const std::string& path) {
    return platform::EndsWithIgnoringCase(path, ".LBL");
}

// The label in the first bytes of a label file, or what is wrong with them.
std::variant<labels::Label, std::string> LabelFromBytes(const std::string& path,
                                                        const std::string& bytes) {
    auto decoded = labels::DecodeLabel(std::string_view(bytes).substr(0, labels::kFileSize));
    if (decoded.label) return std::move(*decoded.label);
    const labels::LabelFault& fault = decoded.fault;
    if (fault.line == 0)
        return platform::Quoted(path) + ": not a label file (" + std::to_string(fault.size) +
               " bytes, a label file has " + std::to_string(labels::kFileSize) + ")";
    return platform::Quoted(path) + ": not a label file (line " + std::to_string(fault.line) + " has the length " +
           std::to_string(fault.length) + ", at most " + std::to_string(labels::kLineSize) + ")";
}

// Reads until bytes holds want bytes or the file ends; an error message when a read fails.
std::optional<std::string> ReadUpTo(dos::HostReader& reader, const std::string& path,
                                    std::size_t want, std::string& bytes) {
    int e = 0;
    while (bytes.size() < want) {
        auto got = reader.Read(bytes, want - bytes.size(), e);
        if (!got) return CannotRead(path, e);
        if (*got == 0) break;
    }
    return std::nullopt;
}

std::string ListError(const std::string& path, const lists::CsvError& error) {
    if (error.record == 0) return platform::Quoted(path) + ": " + error.what;
    return platform::Quoted(path) + ":" + std::to_string(error.record) + ": " + error.what;
}

}  // namespace

std::string CannotRead(const std::string& path, int err) {
    return platform::Quoted(path) + ": cannot be read (" + platform::ErrorText(err) + ")";
}

CommandFile ReadCommandFile(const std::string& path, Expect expect, char delimiter) {
    int e = 0;
    auto reader = dos::HostReader::Open(path, e);
    if (!reader) return CannotRead(path, e);
    const bool labelByName = expect == Expect::Label || IsLabelName(path);
    const bool listByName = !labelByName && IsCsvFile(path);

    std::string bytes;
    if (labelByName) {
        if (auto problem = ReadUpTo(*reader, path, labels::kFileSize, bytes)) return *problem;
        if (expect == Expect::List) return platform::Quoted(path) + ": a label file (by its name), not a list";
        auto label = LabelFromBytes(path, bytes);
        if (auto* problem = std::get_if<std::string>(&label)) return std::move(*problem);
        return std::get<labels::Label>(std::move(label));
    }
    if (!listByName) {
        // One byte more than a label file tells a label from a list of about that size.
        if (auto problem = ReadUpTo(*reader, path, labels::kFileSize + 1, bytes)) return *problem;
        if (bytes.size() == labels::kFileSize) {
            if (auto label = labels::DecodeLabel(bytes).label) {
                if (expect == Expect::List)
                    return platform::Quoted(path) + ": a label file (164 bytes), not a list";
                return std::move(*label);
            }
        }
    }
    lists::CsvReader csv(delimiter);
    bool going = csv.Feed(bytes);
    while (going) {
        bytes.clear();
        auto got = reader->Read(bytes, kChunk, e);
        if (!got) return CannotRead(path, e);
        if (*got == 0) break;
        going = csv.Feed(bytes);
    }
    auto table = csv.Finish();
    if (auto* error = std::get_if<lists::CsvError>(&table)) return ListError(path, *error);
    return std::get<lists::CsvTable>(std::move(table));
}

}  // namespace app
