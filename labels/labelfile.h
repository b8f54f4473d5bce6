// The label record and the 164-byte label file: four lines, each a length byte (0 to 40) and
// 40 character places.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dospath.h"
#include "platform/process/error.h"

namespace labels {

struct Label {
    std::string name, first, second, third;  // lines 1 to 4, each at most 40 bytes
};

// The label the program is working on and the name of its file: the full name after a save,
// the bare picked name after a load, empty for a new label.
struct CurrentLabel {
    Label label;
    std::string fileName;
};

constexpr std::size_t kLineSize = 40;
constexpr std::size_t kFileSize = 4 * (1 + kLineSize);  // 164

// The label's four lines in order.
std::array<const std::string*, 4> LinesOf(const Label& label);
// The label's four lines as Unicode text (UTF-8), each CP437 byte its own character.
std::array<std::string, 4> UnicodeLines(const Label& label);

// The file image of a label: each line cut to 40 bytes, zero bytes after each line's text.
std::string EncodeLabel(const Label& label);
// Why bytes are no label: fewer than 164 of them, or a line whose length byte is above 40.
struct LabelFault {
    std::size_t size = 0;  // the bytes there were
    int line = 0;          // 1 to 4: the first line with a bad length byte; 0 for too few bytes
    unsigned length = 0;   // that line's length byte
};

// The label held in the first 164 bytes, or the fault that keeps them from being one.
struct DecodedLabel {
    std::optional<Label> label;
    LabelFault fault;  // when there is no label
};
// Bytes after the first record are ignored.
DecodedLabel DecodeLabel(std::string_view bytes);

// The first record of a label file. The name is one the program forms (a typed path and name,
// resolved through the DOS path layer); the host variant takes a host path. The error when the
// file cannot be opened or read, or EINVAL when it is no label file. Files are opened for
// reading only.
platform::Result<Label> ReadLabelFile(const dos::Files& files, std::string_view name);
platform::Result<Label> ReadLabelHostFile(const dos::Files& files, const std::string& hostPath);

// Writes the label as a file of exactly 164 bytes. An existing file is replaced only once the
// new one is safely on disk: on an error it is as it was.
platform::Result<void> WriteLabelFile(dos::Files& files, std::string_view name, const Label& label);

}  // namespace labels
