/*
 * Decides whether a named file is a label or a list and reads it accordingly. ReadCommandFile goes
 * by the name first and, where that says nothing, by the size and content of the first bytes.
 * Bytes read for that decision are handed on to the list reader, since a pipe cannot be read
 * twice. The small helpers turn list rows and template texts into the types the commands work
 * with.
 */
#include "app/commandfiles.h"

#include <optional>
#include <utility>

#include "app/commandline.h"
#include "platform/files/hoststream.h"
#include "platform/process/stopsignals.h"
#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

namespace app {
namespace {

bool IsLabelName(const std::string& path) { return platform::EndsWithIgnoringCase(path, ".LBL"); }

// The label in the first bytes of a label file, or what is wrong with them.
std::variant<labels::Label, std::string> LabelFromBytes(const std::string& path,
                                                        const std::string& bytes) {
    // substr takes less when the file is shorter, so a short file reaches the decoder with its
    // real size and gets the size message below.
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
    // A pipe may deliver fewer bytes than asked for, hence the loop. A file that ends early is no
    // error here: the caller sees it from bytes.size().
    while (bytes.size() < want) {
        auto got = reader.Read(bytes, want - bytes.size());
        if (!got) return dos::CannotRead(path, got.Error().code);
        if (got.Value() == 0) break;
    }
    return std::nullopt;
}

}  // namespace

bool Stopped() { return platform::StopSignals::Caught() != 0; }

lists::LineTemplates ParsedTemplates(const TemplateTexts& texts) {
    lists::LineTemplates templates;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]) continue;
        auto parsed = lists::LineTemplate::Parse(*texts[i]);
        // A text that does not parse leaves its slot as if it had not been given.
        if (parsed) templates[i] = std::move(parsed).Value();
    }
    return templates;
}

labels::Label LabelOf(const lists::LabelRow& row) {
    return {row.lines[0], row.lines[1], row.lines[2], row.lines[3]};
}

CommandFile ReadCommandFile(const std::string& path, Expect expect, bool namedCharset,
                            std::function<bool()> stopped) {
    // stopped is copied here because the list source below takes it over.
    auto reader = path == "-" ? dos::HostReader::OfStandardInput(stopped)
                              : dos::HostReader::Open(path, stopped);
    if (!reader) return dos::CannotRead(path, reader.Error().code);
    // Expecting a label outweighs the name, so even a .csv file is then decoded as a label.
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
        // Exactly this size after asking for one byte more means the file ended here. If the bytes
        // do not decode, they are treated as the start of a list.
        if (bytes.size() == labels::kFileSize) {
            if (auto label = labels::DecodeLabel(bytes).label) {
                if (expect == Expect::List)
                    return platform::Quoted(path) + ": a label file (164 bytes), not a list";
                return std::move(*label);
            }
        }
    }
    auto list = lists::ListSource::Open(path, std::move(reader).Value(), std::move(bytes),
                                        namedCharset, std::move(stopped));
    if (!list) return list.Error().what;
    return std::move(list).Value();
}

}  // namespace app
