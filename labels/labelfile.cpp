/*
 * Turns a label into a fixed-size record and back: four fields in the order name, first, second,
 * third, each a length byte and kLineSize bytes of room. Both ways of reading end in the same
 * decoding check, and writing encodes the whole record before the file is replaced.
 */
#include "labels/labelfile.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/files/dospath.h"
#include "platform/text/cp437.h"

namespace labels {

// The pointers lead into the label, which must outlive them.
std::array<const std::string*, 4> LinesOf(const Label& label) {
    return {&label.name, &label.first, &label.second, &label.third};
}

std::array<std::string, 4> UnicodeLines(const Label& label) {
    std::array<std::string, 4> lines;
    const auto source = LinesOf(label);
    // One byte can become several in UTF-8 (0x82, é, becomes two), so a line may outgrow
    // kLineSize.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (char byte : *source[i]) lines[i] += platform::cp437::Utf8(static_cast<uint8_t>(byte));
    return lines;
}

std::string EncodeLabel(const Label& label) {
    std::string out(kFileSize, '\0');
    std::size_t at = 0;
    for (const std::string* line : LinesOf(label)) {
        std::size_t n = std::min(line->size(), kLineSize);
        out[at] = static_cast<char>(n);
        // Puts in as many bytes as it takes out, so the record keeps its size and unused room
        // stays zero: "Jo" is 2, J, o, then zeros.
        out.replace(at + 1, n, *line, 0, n);
        at += 1 + kLineSize;
    }
    return out;
}

DecodedLabel DecodeLabel(std::string_view bytes) {
    // Longer input is accepted and its tail ignored; line number 0 marks a record that is too
    // short.
    if (bytes.size() < kFileSize) return {std::nullopt, {bytes.size(), 0, 0}};
    Label label;
    std::array<std::string*, 4> lines = {&label.name, &label.first, &label.second, &label.third};
    std::size_t at = 0;
    for (int number = 1; std::string * line : lines) {
        auto n = static_cast<unsigned char>(bytes[at]);
        // Checked before the copy, since a larger length would run into the next line's field.
        if (n > kLineSize) return {std::nullopt, {bytes.size(), number, n}};
        line->assign(bytes.substr(at + 1, n));
        at += 1 + kLineSize;
        ++number;
    }
    return {std::move(label), {}};
}

namespace {
platform::Result<Label> Decoded(platform::Result<std::string> bytes) {
    if (!bytes) return bytes.Error();
    auto decoded = DecodeLabel(bytes.Value());
    if (!decoded.label) return platform::Error{EINVAL, "not a label file"};
    return std::move(*decoded.label);
}
}  // namespace

platform::Result<Label> ReadLabelFile(const dos::Files& files, std::string_view name) {
    return Decoded(files.ReadFile(name, kFileSize));
}

platform::Result<Label> ReadLabelHostFile(const dos::Files& files, const std::string& hostPath) {
    return Decoded(files.ReadHostFile(hostPath, kFileSize));
}

platform::Result<void> WriteLabelFile(dos::Files& files, std::string_view name,
                                      const Label& label) {
    return files.ReplaceFile(name, EncodeLabel(label));
}

}  // namespace labels
